// The fuzz targets' one assertion: a mismatch with the reference is reported and aborts, which
// libFuzzer takes as a finding and keeps the input of.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace vostrel::fuzz {

inline void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "mismatch: %s\n", what);
        std::abort();
    }
}

}  // namespace vostrel::fuzz
