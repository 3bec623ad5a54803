// The module entry of the DLL. The loader calls it at process and thread attach and detach; the
// library has nothing to set up or tear down. The one check: the 32-bit DLL is built for SSE2
// (see README), so on a processor without it the load is refused at process attach, and the
// host's LoadLibrary fails cleanly instead of faulting later inside an export.
#include <windows.h>

#include <cstdint>

namespace {

bool ProcessorRunsThisBuild() {
#if defined(__i386__)
    std::uint32_t eax = 1, ebx, ecx = 0, edx;
    __asm__("cpuid" : "+a"(eax), "=b"(ebx), "+c"(ecx), "=d"(edx));
    return (edx >> 26 & 1u) != 0;  // SSE2
#else
    return true;  // every x86-64 processor has SSE2
#endif
}

}  // namespace

extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE, DWORD reason, LPVOID) {
    return reason != DLL_PROCESS_ATTACH || ProcessorRunsThisBuild() ? TRUE : FALSE;
}
