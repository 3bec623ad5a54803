# The ARM64 Windows DLL (PE32+, AArch64), with Debian's clang and lld: Debian has no GCC for
# aarch64-w64-mingw32 and no runtime for it, and the DLL needs neither. The mingw-w64 headers
# give the Windows declarations; the C++ headers the core includes (<array>, <algorithm>) are
# templates only, taken from MinGW's libstdc++. Nothing is linked but the DLL's own objects
# and an OLEAUT32 import library made from cmake/oleaut32-arm64.def.
set(VOSTREL_MINGW_TRIPLE aarch64-w64-mingw32)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ARM64)

set(CMAKE_C_COMPILER /usr/lib/llvm-16/bin/clang)
set(CMAKE_CXX_COMPILER /usr/lib/llvm-16/bin/clang++)
set(CMAKE_C_COMPILER_TARGET ${VOSTREL_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${VOSTREL_MINGW_TRIPLE})
set(CMAKE_ASM_COMPILER_TARGET ${VOSTREL_MINGW_TRIPLE})
set(CMAKE_RC_COMPILER /usr/lib/llvm-16/bin/llvm-windres)
set(CMAKE_RC_FLAGS_INIT "--target=${VOSTREL_MINGW_TRIPLE} -I/usr/share/mingw-w64/include")
set(CMAKE_AR /usr/bin/llvm-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/llvm-ranlib CACHE FILEPATH "")
set(CMAKE_DLLTOOL /usr/bin/llvm-dlltool CACHE FILEPATH "")

set(vostrel_libstdcxx /usr/lib/gcc/x86_64-w64-mingw32/12-win32/include/c++)
set(CMAKE_C_FLAGS_INIT "-isystem /usr/share/mingw-w64/include")
set(CMAKE_CXX_FLAGS_INIT
    "-nostdinc++ -isystem ${vostrel_libstdcxx} -isystem ${vostrel_libstdcxx}/x86_64-w64-mingw32 -isystem /usr/share/mingw-w64/include")
# The C++ flags reach the link too, where -nostdinc++ means nothing.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -Wno-unused-command-line-argument")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld -Wno-unused-command-line-argument")
# No runtime to link a test program against while CMake looks at the compilers.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH /usr/share/mingw-w64)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
