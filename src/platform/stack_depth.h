// How much stack an entry that handles a secret burns when its work returns (BurnStack), on each
// target: the deepest frame of that work, on its deepest path (the joined form, keyed, with a
// tail that takes two blocks), plus a margin of at least 128 bytes for what another compiler
// version or optimisation level lays out otherwise (the burn's cost grows with it: one aligned
// 16-byte store a block). Measured with the frame sizes the compiler reports (-fstack-usage)
// along that path and with the wipe tests of each build run against burns of every depth
// (docs/PERFORMANCE.md): below the depth of the work they find secrets left behind, and natively
// a frame that reaches deeper than the burn fails them.
#pragma once

#include <cstddef>

namespace vostrel::platform {

#if defined(VOSTREL_STACK_BURN_BYTES)  // set by a build that measures the depth
inline constexpr std::size_t kSecretStackBytes = VOSTREL_STACK_BURN_BYTES;
#elif !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Unoptimised and instrumented frames are several times larger: all the stack a burn may take
// without a probe.
inline constexpr std::size_t kSecretStackBytes = 4032;
#elif defined(_WIN32) && defined(__i386__)
// The DLL's work (GCC 12): the wipe tests, the C++ API's cases (clang 16, in the tool and the
// tests) included, find it clean from 832 and leave the depth test short with 768 (MinSizeRel:
// clean from 832).
inline constexpr std::size_t kSecretStackBytes = 960;
#elif defined(_WIN32) && defined(__aarch64__)
// clang 16: the work reaches 848 bytes by its frame sizes; the wipe tests find it clean from 704.
inline constexpr std::size_t kSecretStackBytes = 1152;
#elif defined(_WIN32)
// clang 16: the wipe tests find the exports clean from 1216 and the C++ API from 1344 (its
// login_answer and verify_login_answer reach deepest).
inline constexpr std::size_t kSecretStackBytes = 1472;
#elif defined(__wasm__)
// The module's deepest secret call reaches about 400 bytes into its stack.
inline constexpr std::size_t kSecretStackBytes = 768;
#else
// x86-64: the wipe tests find every entry clean from 960 and leave the depth test short with 896
// (the login answer reaches deepest).
inline constexpr std::size_t kSecretStackBytes = 1088;
#endif

// The change string of the password form (no name is read, no challenge answered) is the digest
// of the password, whose frames reach less deep: its entries burn this much. Measured as above,
// on that path alone: builds with VOSTREL_PASSWORD_FORM_BURN_BYTES set to each depth, against
// which the wipe tests (their password-form cases, and the depth test) run twice; the burn is
// the first clean depth and a margin of 128 bytes. Where it is not measured (after a change of
// toolchain, measure again), the depth of the whole work.
#if defined(VOSTREL_PASSWORD_FORM_BURN_BYTES)  // set by a build that measures the depth
inline constexpr std::size_t kPasswordFormStackBytes = VOSTREL_PASSWORD_FORM_BURN_BYTES;
#elif defined(VOSTREL_STACK_BURN_BYTES)
inline constexpr std::size_t kPasswordFormStackBytes = kSecretStackBytes;
#elif defined(__x86_64__) && !defined(_WIN32) && defined(__OPTIMIZE__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// x86-64: the exports' password form (its call, the digest with its one tail block, the
// transform): the wipe tests find it clean from 512 and leave secrets with 448.
inline constexpr std::size_t kPasswordFormStackBytes = 640;
#elif defined(_WIN32) && defined(__i386__) && defined(__OPTIMIZE__)
// i686 (MinGW-w64 GCC 12): the wipe tests find no secret left with 448 bytes, and the depth test
// finds the work deeper than a burn of 448 and within one of 512.
inline constexpr std::size_t kPasswordFormStackBytes = 640;
#else
inline constexpr std::size_t kPasswordFormStackBytes = kSecretStackBytes;
#endif

}  // namespace vostrel::platform
