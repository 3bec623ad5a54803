// The module entry of the DLL. The loader calls it at process and thread attach and detach; the
// library has nothing to set up or tear down, so it succeeds every time and reads nothing.
#include <windows.h>

extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
