#include "system.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <iconv.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace vostrel::tool {
namespace {

// Turns terminal echo off for its lifetime.
class EchoOff {
  public:
#if defined(_WIN32)
    EchoOff() : handle_(GetStdHandle(STD_INPUT_HANDLE)) {
        active_ = GetConsoleMode(handle_, &saved_) != 0 &&
                  SetConsoleMode(handle_, saved_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
    }
    ~EchoOff() {
        if (active_) SetConsoleMode(handle_, saved_);
    }

  private:
    HANDLE handle_;
    DWORD saved_ = 0;
#else
    EchoOff() {
        active_ = tcgetattr(STDIN_FILENO, &saved_) == 0;
        if (!active_) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }

  private:
    termios saved_{};
#endif
    bool active_ = false;
};

#if !defined(_WIN32)
// The number of characters (UTF-8 lead bytes) in text.
std::size_t CountCharacters(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}
#endif

bool StartsWith(std::string_view text, std::string_view prefix, std::string_view& rest) {
    if (text.substr(0, prefix.size()) != prefix) return false;
    rest = text.substr(prefix.size());
    return true;
}

// A decimal number of one to five digits.
std::optional<unsigned> SmallNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    unsigned n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n;
}

#if defined(_WIN32)
// UTF-8 to UTF-16; the result is empty when text is not UTF-8.
std::wstring Widen(std::string_view text) {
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

LineRead ReadLine(std::FILE* stream, char* buffer, std::size_t capacity, std::size_t& size) {
    static_cast<void>(std::setvbuf(stream, nullptr, _IONBF, 0));
    size = 0;
    bool any = false, carriage_return = false;  // a \r not yet known to be part of the line
    int c;
    while ((c = std::fgetc(stream)) != EOF) {
        any = true;
        if (c == '\n') break;
        for (const int byte : {carriage_return ? '\r' : -1, c == '\r' ? -1 : c}) {
            if (byte < 0) continue;
            if (size == capacity) {
                common::SecureWipe(buffer, capacity);
                size = 0;
                return LineRead::kTooLong;
            }
            buffer[size++] = static_cast<char>(byte);
        }
        carriage_return = c == '\r';
    }
    return any ? LineRead::kLine : LineRead::kNothing;
}

bool StdinIsTerminal() {
#if defined(_WIN32)
    // A console, not merely a character device (_isatty is true for NUL as well).
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

LineRead ReadSecretFromTerminal(const char* prompt, char* buffer, std::size_t capacity,
                                std::size_t& size) {
    LineRead result;
    {
        const EchoOff quiet;
        static_cast<void>(std::fputs(prompt, stderr));
        static_cast<void>(std::fflush(stderr));
#if defined(_WIN32)
        HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode = 0;
        if (GetConsoleMode(console, &mode) != 0) {
            // UTF-16 from the console, a character at a time, then UTF-8.
            wchar_t wide[4096 + 1];
            std::size_t n = 0;
            bool any = false, too_long = false;
            wchar_t c = 0;
            DWORD read = 0;
            while (ReadConsoleW(console, &c, 1, &read, nullptr) != 0 && read == 1) {
                any = true;
                if (c == L'\n') break;
                if (c == L'\r') continue;
                if (n == 4096) {
                    too_long = true;
                    continue;
                }
                wide[n++] = c;
            }
            c = 0;
            size = 0;
            if (!any) {
                result = LineRead::kNothing;
            } else if (too_long) {
                result = LineRead::kTooLong;
            } else {
                const int bytes =
                    n == 0 ? 0
                           : WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), buffer,
                                                 static_cast<int>(capacity), nullptr, nullptr);
                if (n != 0 && bytes == 0) {
                    common::SecureWipe(buffer, capacity);
                    result = LineRead::kTooLong;
                } else {
                    size = static_cast<std::size_t>(bytes);
                    result = LineRead::kLine;
                }
            }
            common::SecureWipe(wide, sizeof wide);
        } else {
            result = ReadLine(stdin, buffer, capacity, size);
        }
#else
        result = ReadLine(stdin, buffer, capacity, size);
#endif
    }
    static_cast<void>(std::fputc('\n', stderr));
    return result;
}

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

std::FILE* OpenFile(const std::string& utf8_name, const char* mode) {
#if defined(_WIN32)
    const std::wstring name = Widen(utf8_name), wide_mode = Widen(mode);
    if (name.empty()) return nullptr;
    return _wfopen(name.c_str(), wide_mode.c_str());
#else
    return std::fopen(utf8_name.c_str(), mode);
#endif
}

std::optional<Encoding> FindEncoding(std::string_view given) {
    std::string name;
    for (char c : given)
        name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    Encoding e;
    e.name = std::string(given);
    std::string_view rest;
    if (name == "utf-8" || name == "utf8") return e;
    if (name == "latin1") {
        e.code_page = 28591;
        e.iconv_name = "ISO-8859-1";
    } else if (StartsWith(name, "cp", rest) || StartsWith(name, "windows-", rest)) {
        const std::optional<unsigned> n = SmallNumber(rest);
        if (!n || *n == 65001) return std::nullopt;
        e.code_page = *n;
        e.iconv_name = "CP" + std::to_string(*n);
    } else if (StartsWith(name, "iso-8859-", rest)) {
        const std::optional<unsigned> n = SmallNumber(rest);
        if (!n || *n < 1 || *n > 16) return std::nullopt;
        e.code_page = 28590 + *n;
        e.iconv_name = "ISO-8859-" + std::to_string(*n);
    } else {
        return std::nullopt;
    }
#if defined(_WIN32)
    if (IsValidCodePage(e.code_page) == 0) return std::nullopt;
#else
    const iconv_t cd = iconv_open(e.iconv_name.c_str(), "UTF-8");
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's documented failure value
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    iconv_close(cd);
#endif
    return e;
}

std::optional<std::size_t> Encode(std::string_view text, const Encoding& encoding, char* out,
                                  std::size_t capacity, std::size_t& bad_character) {
    bad_character = 0;
    if (encoding.utf8()) {
        if (text.size() > capacity) return std::nullopt;
        std::copy(text.begin(), text.end(), out);
        return text.size();
    }
#if defined(_WIN32)
    // A character at a time, so the first one the code page lacks can be named.
    std::wstring wide = Widen(text);
    std::size_t written = 0, character = 0, i = 0;
    while (i < wide.size()) {
        const int units = (wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size()) ? 2 : 1;
        ++character;
        BOOL used_default = FALSE;
        const int n = WideCharToMultiByte(
            encoding.code_page, WC_NO_BEST_FIT_CHARS, wide.data() + i, units, out + written,
            static_cast<int>(capacity - written), nullptr, &used_default);
        if (n == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) break;
        if (n == 0 || used_default) {
            bad_character = character;
            break;
        }
        written += static_cast<std::size_t>(n);
        i += static_cast<std::size_t>(units);
    }
    // Every character written, or none of the result is kept.
    const std::optional<std::size_t> result =
        i == wide.size() ? std::optional<std::size_t>(written) : std::nullopt;
    common::SecureWipe(wide.data(), wide.size() * sizeof(wchar_t));
    if (!result) common::SecureWipe(out, capacity);
    return result;
#else
    const iconv_t cd = iconv_open(encoding.iconv_name.c_str(), "UTF-8");
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's documented failure value
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* to = out;
    std::size_t out_left = capacity;
    const std::size_t done = iconv(cd, &in, &in_left, &to, &out_left);
    const int error = errno;
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1)) {
        if (error != E2BIG) {
            bad_character =
                CountCharacters(text.substr(0, static_cast<std::size_t>(in - text.data()))) + 1;
        }
        common::SecureWipe(out, capacity);
        return std::nullopt;
    }
    return capacity - out_left;
#endif
}

}  // namespace vostrel::tool
