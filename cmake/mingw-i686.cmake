# The 32-bit Windows DLL (PE32, i386), for processors with SSE2. The DLL refuses to load
# elsewhere.
set(VOSTREL_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/i686-baseline.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
