// The platform layer: what the exports need that differs between Windows and elsewhere. Only
// the exports include it; the core never does.
//
// - the calling convention and the string type come from the public header;
// - the OLE Automation allocator is the platform's own on Windows (OLEAUT32) and our own
//   layer elsewhere (bstr.cpp), with the same layout.
#pragma once

#define VOSTREL_BUILDING 1
#include "VostrelLib.h"

#if defined(_WIN32)
#include <oleauto.h>
#endif

namespace vostrel::frame {

// A new BSTR holding 32 8-bit characters packed two to a 16-bit unit (16 units, 32 bytes),
// or null when it cannot be allocated.
BSTR make_result_string(const char (&text)[32]);

}  // namespace vostrel::frame
