# The 32-bit Windows DLL (PE32, i386), for processors with SSE2: the Pentium 4, the Athlon 64
# and everything since (Windows 8 and later require it too). The DLL refuses to load elsewhere.
set(VOSTREL_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_FLAGS_INIT "-march=pentium4 -mtune=generic")
set(CMAKE_CXX_FLAGS_INIT "-march=pentium4 -mtune=generic")
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
