#include "system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "common/wipe.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which they need.
#include <corecrt_startup.h>
#include <shellapi.h>
#include <winternl.h>
#else
#include <fcntl.h>
#include <locale.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace vostrel::tool {
namespace {

#if defined(_WIN32)
// UTF-8 to UTF-16; the result is empty when text is not UTF-8.
std::wstring Widen(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                      static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                            static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string Narrow(const wchar_t* text, int length) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), n, nullptr, nullptr);
    return narrow;
}
#endif

}  // namespace

bool IsPrintable(char32_t character) {
#if defined(__linux__)
    static const locale_t kUtf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (kUtf8 != nullptr) return iswprint_l(static_cast<wint_t>(character), kUtf8) != 0;
#endif
    return character >= 0xA0;  // asked of characters beyond ASCII alone
}

void ClearScratchRegisters() {
#if defined(__x86_64__) && defined(_WIN32)
    // XMM6-XMM15, RSI and RDI belong to the caller in the Windows x64 convention.
    __asm__ __volatile__(
        "pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\t"
        "pxor %%xmm3, %%xmm3\n\tpxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\t"
        "xor %%eax, %%eax\n\txor %%ecx, %%ecx\n\txor %%edx, %%edx\n\txor %%r8d, %%r8d\n\t"
        "xor %%r9d, %%r9d\n\txor %%r10d, %%r10d\n\txor %%r11d, %%r11d"
        :
        :
        : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "rax", "rcx", "rdx", "r8", "r9", "r10",
          "r11", "memory");
#elif defined(__x86_64__)
    // vzeroall clears the whole of YMM0-YMM15, where a copy of 32 bytes may have gone.
    // With AVX-512 the C library's copies use the registers above 15 (its EVEX forms), which
    // code built for this baseline never uses, so no clobber is needed for them.
    if (__builtin_cpu_supports("avx512f")) {
        __asm__ __volatile__(
            "vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\t"
            "vpxord %%zmm18, %%zmm18, %%zmm18\n\tvpxord %%zmm19, %%zmm19, %%zmm19\n\t"
            "vpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
            "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\t"
            "vpxord %%zmm24, %%zmm24, %%zmm24\n\tvpxord %%zmm25, %%zmm25, %%zmm25\n\t"
            "vpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
            "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\t"
            "vpxord %%zmm30, %%zmm30, %%zmm30\n\tvpxord %%zmm31, %%zmm31, %%zmm31"
            :
            :
            : "memory");
    }
    if (__builtin_cpu_supports("avx")) {
        __asm__ __volatile__("vzeroall"
                             :
                             :
                             : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7",
                               "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15",
                               "memory");
    } else {
        __asm__ __volatile__(
            "pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\t"
            "pxor %%xmm3, %%xmm3\n\tpxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\t"
            "pxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\tpxor %%xmm8, %%xmm8\n\t"
            "pxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
            "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\t"
            "pxor %%xmm15, %%xmm15"
            :
            :
            : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
              "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "memory");
    }
    __asm__ __volatile__(
        "xor %%eax, %%eax\n\txor %%ecx, %%ecx\n\txor %%edx, %%edx\n\txor %%esi, %%esi\n\t"
        "xor %%edi, %%edi\n\txor %%r8d, %%r8d\n\txor %%r9d, %%r9d\n\txor %%r10d, %%r10d\n\t"
        "xor %%r11d, %%r11d"
        :
        :
        : "rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "memory");
#elif defined(__i386__)
    // The i686 builds need SSE2.
    __asm__ __volatile__(
        "pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\t"
        "pxor %%xmm3, %%xmm3\n\tpxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\t"
        "pxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\txor %%eax, %%eax\n\t"
        "xor %%ecx, %%ecx\n\txor %%edx, %%edx"
        :
        :
        : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "eax", "ecx", "edx",
          "memory");
#endif
}

void SetStdinBinary() {
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
#endif
}

namespace {

#if defined(_WIN32)
// One argument as CommandLineToArgvW reads it back: quoted when it holds a space, a tab or a
// quote or is empty, with the backslashes before a quote doubled.
void AppendQuoted(std::wstring& out, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        out += argument;
        return;
    }
    out += L'"';
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\') {
            ++i;
            ++backslashes;
        }
        if (i == argument.size()) {
            out.append(2 * backslashes, L'\\');
            break;
        }
        if (argument[i] == L'"') {
            out.append(2 * backslashes + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        out += argument[i];
    }
    out += L'"';
}

// Writes text over a zero-terminated copy of the command line, within its length, and zeros the
// rest of it. Returns the characters written.
template <typename Char>
std::size_t Overwrite(Char* copy, const std::basic_string<Char>& text) {
    if (copy == nullptr) return 0;
    std::size_t size = 0;
    while (copy[size] != 0) ++size;
    const std::size_t n = std::min(size, text.size());
    common::SecureWipe(copy, size * sizeof(Char));
    std::copy_n(text.data(), n, copy);
    return n;
}
#endif

}  // namespace

CommandLine::CommandLine(int argc, char** argv) : argc_(argc), argv_(argv) {
#if defined(_WIN32)
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (wide != nullptr) {
        // A secret typed on the command line leaves no copy here: the array never grows (which
        // would leave the short strings it holds in the block it frees), and each conversion is
        // wiped.
        arguments_.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            std::string narrow = Narrow(wide[i], -1);
            arguments_.emplace_back(narrow.c_str());
            common::SecureWipe(narrow.data(), narrow.size());
            common::SecureWipe(wide[i], std::wcslen(wide[i]) * sizeof(wchar_t));
        }
        LocalFree(static_cast<void*>(wide));
        return;
    }
#else
    // The kernel lays argv's strings out one after the other: that block is what other
    // processes read.
    bool one_block = argc > 0;
    for (int i = 0; one_block && i + 1 < argc; ++i)
        one_block = argv[i + 1] == argv[i] + std::strlen(argv[i]) + 1;
    if (one_block) {
        shown_ = argv[0];
        shown_size_ =
            static_cast<std::size_t>(argv[argc - 1] + std::strlen(argv[argc - 1]) + 1 - argv[0]);
    }
#endif
    arguments_.assign(argv, argv + argc);
}

void CommandLine::conceal(std::size_t index, std::size_t offset, std::string_view placeholder) {
    std::string& argument = arguments_.at(index);
    common::SecureWipe(argument.data() + offset, argument.size() - offset);
    argument.replace(offset, std::string::npos, placeholder);
    // argv: the C runtime's copy on Windows, the block the kernel shows on Linux.
    if (index < static_cast<std::size_t>(argc_)) {
        char* text = argv_[index];
        const std::size_t size = std::strlen(text);
        if (offset < size) common::SecureWipe(text + offset, size - offset);
    }
#if defined(_WIN32)
    std::wstring wide;
    for (const std::string& a : arguments_) {
        if (!wide.empty()) wide += L' ';
        AppendQuoted(wide, Widen(a));
    }
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), n,
                            nullptr, nullptr);
    }
    // The process parameters' command line, with its length, and the ANSI copy.
    wchar_t* const parameters = GetCommandLineW();
    const std::size_t written = Overwrite(parameters, wide);
    // GCC 12 takes MinGW's read of the TEB through the fs or gs segment for an array access.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    UNICODE_STRING& shown = NtCurrentTeb()->ProcessEnvironmentBlock->ProcessParameters->CommandLine;
#pragma GCC diagnostic pop
    if (shown.Buffer == parameters) shown.Length = static_cast<USHORT>(written * sizeof(wchar_t));
    Overwrite(GetCommandLineA(), ansi);
    // The C runtime's copies, where they are copies of their own.
    if (_wcmdln != parameters) Overwrite(_wcmdln, wide);
    if (_acmdln != GetCommandLineA()) Overwrite(_acmdln, ansi);
    // And its argument vectors, the ANSI one main got and the wide one it may keep too.
    if (__argv != nullptr && __argv != argv_ && index < static_cast<std::size_t>(__argc))
        common::SecureWipe(__argv[index], std::strlen(__argv[index]));
    if (__wargv != nullptr && index < static_cast<std::size_t>(__argc))
        common::SecureWipe(__wargv[index], std::wcslen(__wargv[index]) * sizeof(wchar_t));
#else
    // /proc/<pid>/cmdline: the arguments joined by spaces and ended by a zero, in the block, with
    // its last byte not zero. The kernel then shows the text up to that zero (as it does for
    // setproctitle), not the block, whose size would tell the length of what was concealed.
    if (shown_size_ < 2) return;
    std::string text;
    for (const std::string& a : arguments_) {
        if (!text.empty()) text += ' ';
        text += a;
    }
    const std::size_t n = std::min(text.size(), shown_size_ - 2);
    common::SecureWipe(shown_, shown_size_);
    std::memcpy(shown_, text.data(), n);
    shown_[shown_size_ - 1] = ' ';
    common::SecureWipe(text.data(), text.size());
#endif
}

#if defined(_WIN32)
namespace {

// The process parameters as far as the environment, which follows the command line.
struct ParametersWithEnvironment {
    RTL_USER_PROCESS_PARAMETERS known;
    wchar_t* environment;
};

// Whether a wide "NAME=value" entry is of the variable (whose names ignore case on Windows).
bool IsEntryOf(const wchar_t* entry, const std::wstring& name) {
    return _wcsnicmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == L'=';
}

}  // namespace
#endif

void ConcealEnvironmentValue(const std::string& name, char* value) {
    // getenv's: the block the kernel laid out at start on Linux, the C runtime's copy on Windows.
    common::SecureWipe(value, std::strlen(value));
#if defined(_WIN32)
    const std::wstring wide_name = Widen(name);
    if (wide_name.empty()) return;
    // The C runtime's wide copy.
    for (wchar_t** entry = _wenviron; entry != nullptr && *entry != nullptr; ++entry) {
        if (IsEntryOf(*entry, wide_name)) {
            wchar_t* const text = *entry + wide_name.size() + 1;
            common::SecureWipe(text, std::wcslen(text) * sizeof(wchar_t));
        }
    }
    // The process's own block (what GetEnvironmentVariableW and other processes read): entries
    // one after the other, ended by an empty one. The value goes, and the entries after it move
    // over it; the end of the block they leave is wiped.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    wchar_t* const block = reinterpret_cast<ParametersWithEnvironment*>(
                               NtCurrentTeb()->ProcessEnvironmentBlock->ProcessParameters)
                               ->environment;
#pragma GCC diagnostic pop
    if (block == nullptr) return;
    wchar_t* end = block;
    while (*end != L'\0') end += std::wcslen(end) + 1;
    for (wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        if (!IsEntryOf(entry, wide_name)) continue;
        wchar_t* const text = entry + wide_name.size() + 1;
        const std::size_t length = std::wcslen(text);
        std::memmove(text, text + length,
                     static_cast<std::size_t>(end + 1 - (text + length)) * sizeof(wchar_t));
        end -= length;
        common::SecureWipe(end + 1, length * sizeof(wchar_t));
    }
#else
    // Every entry of that name, not only the first that getenv found: execve takes a block that
    // holds a name twice.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, name.c_str(), name.size()) == 0 && (*entry)[name.size()] == '=') {
            char* const text = *entry + name.size() + 1;
            common::SecureWipe(text, std::strlen(text));
        }
    }
#endif
}

void ProtectProcessMemory() {
#if defined(__linux__)
    // As ssh-agent and sudo do: no other process of this user may attach to this one or read its
    // memory, and no core dump holds it.
    static_cast<void>(prctl(PR_SET_DUMPABLE, 0, 0, 0, 0));
    const struct rlimit no_core = {0, 0};
    static_cast<void>(setrlimit(RLIMIT_CORE, &no_core));
#endif
}

std::FILE* OpenFile(const std::string& utf8_name) {
    if (utf8_name.empty()) {
        errno = ENOENT;
        return nullptr;
    }
#if defined(_WIN32)
    const std::wstring name = Widen(utf8_name);
    if (name.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    return _wfopen(name.c_str(), L"rb");
#else
    return std::fopen(utf8_name.c_str(), "rb");
#endif
}

int OpenForReading(const std::string& utf8_name) {
    if (utf8_name.empty()) {
        errno = ENOENT;
        return -1;
    }
#if defined(_WIN32)
    const std::wstring name = Widen(utf8_name);
    if (name.empty()) {
        errno = ENOENT;
        return -1;
    }
    return _wopen(name.c_str(), _O_RDONLY | _O_BINARY);
#else
    return open(utf8_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
#endif
}

void CloseFile(int fd) {
#if defined(_WIN32)
    _close(fd);
#else
    close(fd);
#endif
}

}  // namespace vostrel::tool
