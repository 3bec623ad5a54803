# The processor baseline of every 32-bit x86 build: SSE2, so the Pentium 4, the Athlon 64 and
# everything since (Windows 8 and later require it too). Included by the i686 toolchain files.
set(VOSTREL_BASELINE_FLAGS "${VOSTREL_I686_FLAGS} -march=pentium4 -mtune=generic")
set(CMAKE_C_FLAGS_INIT "${VOSTREL_BASELINE_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${VOSTREL_BASELINE_FLAGS}")
