// How far below an entry point's frame the work of an entry that handles a secret reaches, on
// each target, and so how much stack such an entry burns when its work returns (BurnStack).
// Measured with the wipe tests of each build (docs/PERFORMANCE.md): below these depths they find
// secrets left behind, and natively a frame that reaches deeper than the burn fails them.
#pragma once

#include <cstddef>

namespace vostrel::frame {

#if defined(VOSTREL_STACK_BURN_BYTES)  // set by a build that measures the depth
inline constexpr std::size_t kSecretStackBytes = VOSTREL_STACK_BURN_BYTES;
#elif !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Unoptimised and instrumented frames are several times larger: all the stack a burn may take
// without a probe.
inline constexpr std::size_t kSecretStackBytes = 4032;
#elif defined(_WIN32) && defined(__i386__)
inline constexpr std::size_t kSecretStackBytes = 768;
#elif defined(_WIN32) && defined(__aarch64__)
// clang 14: the work reaches 864 bytes by its frame sizes; the wipe tests find it clean from 640.
inline constexpr std::size_t kSecretStackBytes = 1152;
#elif defined(_WIN32)
inline constexpr std::size_t kSecretStackBytes = 1152;
#elif defined(__wasm__)
// The module's deepest secret call reaches about 400 bytes into its stack.
inline constexpr std::size_t kSecretStackBytes = 768;
#else
inline constexpr std::size_t kSecretStackBytes = 1024;
#endif

}  // namespace vostrel::frame
