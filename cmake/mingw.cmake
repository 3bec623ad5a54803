# Cross-building for Windows with Debian's clang 16 and lld 16 over MinGW-w64, for the triple that
# the including toolchain file sets (VOSTREL_MINGW_TRIPLE): clang 16 emits the Control Flow Guard
# checks (-mguard=cf) and lld 16 writes the guard tables (--guard-cf) and, for x64, the CET
# shadow-stack mark, which MinGW's GCC 12 and GNU ld 2.40 cannot. The headers and libraries are
# MinGW-w64's, the C++ runtime GCC's -posix one (std::mutex and std::thread, for GoogleTest),
# linked statically; the DLL itself links no runtime at all.
set(CMAKE_SYSTEM_NAME Windows)

set(vostrel_gcc_lib /usr/lib/gcc/${VOSTREL_MINGW_TRIPLE}/12-posix)
set(CMAKE_C_COMPILER /usr/lib/llvm-16/bin/clang)
set(CMAKE_CXX_COMPILER /usr/lib/llvm-16/bin/clang++)
set(CMAKE_ASM_COMPILER /usr/lib/llvm-16/bin/clang)
set(CMAKE_C_COMPILER_TARGET ${VOSTREL_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${VOSTREL_MINGW_TRIPLE})
set(CMAKE_ASM_COMPILER_TARGET ${VOSTREL_MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${VOSTREL_MINGW_TRIPLE}-windres)
set(CMAKE_AR /usr/lib/llvm-16/bin/llvm-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/lib/llvm-16/bin/llvm-ranlib CACHE FILEPATH "")
set(CMAKE_DLLTOOL ${VOSTREL_MINGW_TRIPLE}-dlltool CACHE FILEPATH "")

# GCC's start files (crtbegin.o registers the i386 DWARF unwind tables that its exceptions need),
# its C++ headers and its libraries; winpthreads under the -posix runtime. After the processor
# baseline of the including file, if any.
set(CMAKE_C_FLAGS_INIT "${VOSTREL_BASELINE_FLAGS} -B${vostrel_gcc_lib}")
set(CMAKE_CXX_FLAGS_INIT "${VOSTREL_BASELINE_FLAGS} -B${vostrel_gcc_lib} -nostdinc++ -isystem ${vostrel_gcc_lib}/include/c++ -isystem ${vostrel_gcc_lib}/include/c++/${VOSTREL_MINGW_TRIPLE}")
# The C++ flags reach the link too, where -nostdinc++ means nothing.
set(vostrel_link_flags "-fuse-ld=lld -L${vostrel_gcc_lib} -Wno-unused-command-line-argument")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${vostrel_link_flags} -pthread")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${vostrel_link_flags}")

set(CMAKE_FIND_ROOT_PATH /usr/${VOSTREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
