#include "system.h"

#include <cerrno>
#include <cstring>
#include <cwchar>

#include "common/wipe.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <fcntl.h>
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

void SetStdinBinary() {
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
#endif
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
#if defined(_WIN32)
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (wide != nullptr) {
        std::vector<std::string> arguments;
        for (int i = 0; i < n; ++i) {
            arguments.push_back(Narrow(wide[i], -1).c_str());
            // A secret typed on the command line leaves no copy here.
            common::SecureWipe(wide[i], std::wcslen(wide[i]) * sizeof(wchar_t));
        }
        LocalFree(static_cast<void*>(wide));
        return arguments;
    }
#endif
    return {argv, argv + argc};
}

void WipeArgument(int argc, char** argv, std::size_t index, std::size_t offset) {
    if (index >= static_cast<std::size_t>(argc)) return;
    char* text = argv[index];
    const std::size_t size = std::strlen(text);
    if (offset < size) common::SecureWipe(text + offset, size - offset);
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
