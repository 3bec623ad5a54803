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
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (utf8 != nullptr) return iswprint_l(static_cast<wint_t>(character), utf8) != 0;
#endif
    return character >= 0xA0 || (character >= 0x20 && character < 0x7F);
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
        for (int i = 0; i < n; ++i) {
            arguments_.push_back(Narrow(wide[i], -1).c_str());
            // A secret typed on the command line leaves no copy here.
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
        shown_size_ = static_cast<std::size_t>(argv[argc - 1] + std::strlen(argv[argc - 1]) + 1 -
                                               argv[0]);
    }
#endif
    arguments_.assign(argv, argv + argc);
}

void CommandLine::Conceal(std::size_t index, std::size_t offset, std::string_view placeholder) {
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
    UNICODE_STRING& shown = NtCurrentTeb()->ProcessEnvironmentBlock->ProcessParameters->CommandLine;
    if (shown.Buffer == parameters) shown.Length = static_cast<USHORT>(written * sizeof(wchar_t));
    Overwrite(GetCommandLineA(), ansi);
    // The C runtime's copies, where they are copies of their own.
    if (_wcmdln != parameters) Overwrite(_wcmdln, wide);
    if (_acmdln != GetCommandLineA()) Overwrite(_acmdln, ansi);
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
