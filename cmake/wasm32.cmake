# The WebAssembly module of the npm package (wasm32), with Debian's clang and lld over the
# headers of wasi-libc and libc++-14-dev-wasm32. The module links no C library: it is
# freestanding, imports nothing (wasm-ld refuses any symbol left undefined), and exports only
# the C API (bindings/js/src/exports.h) and the glue bindings/js/src/wasm.cpp marks.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES /usr/include/wasm32-wasi/c++/v1)
# Nothing to link a test program against: the compilers are checked by compiling alone.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# No -ffreestanding: it would turn memcpy and memset into calls, where bulk memory makes them
# the memory.copy and memory.fill instructions.
set(CMAKE_C_FLAGS_INIT "-mbulk-memory -fvisibility=hidden")
set(CMAKE_CXX_FLAGS_INIT "-mbulk-memory -fvisibility=hidden -fno-exceptions -fno-rtti")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
