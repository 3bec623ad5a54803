#include "secrets.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "output.h"
#include "quote.h"
#include "status.h"
#include "system.h"
#include "vostrel/vostrel.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace vostrel::tool {
namespace {

Secret<kMaxPasswordBytes> g_key_argument;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// One byte of fd: 1, 0 at the end, or -1 with errno. A non-blocking descriptor is waited on, and
// a read a signal interrupted is made again, so a line is never cut short.
int ReadByte(int fd, char& c) {
    for (;;) {
#if defined(_WIN32)
        const int n = _read(fd, &c, 1);
#else
        const ssize_t n = read(fd, &c, 1);
#endif
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
#if !defined(_WIN32)
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd wait{fd, POLLIN, 0};
            if (poll(&wait, 1, -1) >= 0 || errno == EINTR) continue;
        }
#endif
        return -1;
    }
}

// Reads one line of fd (ended by \n, \r\n or the end) into buffer[0, capacity), a byte at a time,
// so no buffer of stdio keeps a copy and reading stops one byte past capacity. Failure with the
// real reason when the read fails (a directory, an I/O error): never an empty or shorter line.
LineRead ReadLine(int fd, char* buffer, std::size_t capacity, std::size_t& size,
                  const std::string& what) {
    size = 0;
    bool any = false, carriage_return = false;  // a \r not yet known to be part of the line
    char c = 0;
    int n;
    while ((n = ReadByte(fd, c)) == 1) {
        any = true;
        if (c == '\n') break;
        for (const int byte :
             {carriage_return ? '\r' : -1, c == '\r' ? -1 : int(static_cast<unsigned char>(c))}) {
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
    if (n < 0) {
        const int error = errno;
        common::SecureWipe(buffer, capacity);
        size = 0;
        throw Failure("cannot read " + what + ": " + std::strerror(error));
    }
    // A UTF-8 byte-order mark at the start (as Notepad writes one) is no part of the text.
    if (size >= 3 && std::memcmp(buffer, kByteOrderMark, 3) == 0) {
        std::memmove(buffer, buffer + 3, size - 3);
        common::SecureWipe(buffer + size - 3, 3);
        size -= 3;
    }
    return any ? LineRead::kLine : LineRead::kNothing;
}

// A source of one secret line: standard input or a file, each read at a prompt when it is a
// terminal.
class LineSource {
  public:
    LineSource(const std::optional<std::string>& file, const char* what) {
        if (!file || *file == "-") {
            fd_ = 0;
            where_ = "standard input";
            SetStdinBinary();
        } else {
            fd_ = OpenForReading(*file);
            const int error = errno;
            where_ = QuoteArgument(*file);
            if (fd_ < 0) {
                throw Failure(std::string("cannot open ") + what + " file " + where_ + ": " +
                              std::strerror(error));
            }
            owned_ = true;
        }
    }
    ~LineSource() {
        if (owned_) CloseFile(fd_);
    }
    LineSource(const LineSource&) = delete;
    LineSource& operator=(const LineSource&) = delete;

    bool terminal() const { return IsTerminal(fd_); }
    const std::string& where() const { return where_; }

    LineRead read(const char* prompt, char* buffer, std::size_t capacity, std::size_t& size) {
        if (terminal()) return ReadFromTerminal(fd_, prompt, buffer, capacity, size);
        return ReadLine(fd_, buffer, capacity, size, where_);
    }

  private:
    int fd_ = -1;
    bool owned_ = false;
    std::string where_;
};

// The key text of a source: strictly, or as the DLL reads it. The library's messages say what
// is wrong and where, by characters, never the text.
vostrel::Key KeyOfText(std::string_view text, bool lenient) {
    return lenient ? vostrel::Key::parse_lenient(text) : vostrel::Key::parse(text);
}

}  // namespace

const std::vector<OptionSyntax>& KeyOptions() {
    static const std::vector<OptionSyntax> kOptions = {
        {"--key", "HEX12",
         "The key: exactly 12 hexadecimal digits, either case. The command line is visible to "
         "other "
         "users: prefer --key-file or --key-env",
         TakeKeyText},
        {"--key-file", "FILE", "Read the key from the first line of FILE (- for standard input)"},
        {"--key-env", "VAR", "Read the key from environment variable VAR"},
        {"--lenient-key", "",
         "Read the key text as the DLL reads it (any 12 characters, by its formula) instead of "
         "strictly, to reproduce what a host that passes such a text computes"},
    };
    return kOptions;
}

const std::vector<OptionSyntax>& PasswordOptions() {
    static const std::vector<OptionSyntax> kOptions = {
        {"--password-stdin", "",
         "Read the password from the first line of standard input (at a prompt without echo on a "
         "terminal)"},
        {"--password-file", "FILE",
         "Read the password from the first line of FILE (- for standard input)"},
    };
    return kOptions;
}

void TakeKeyText(std::string_view text) {
    const std::size_t n = std::min(text.size(), kMaxPasswordBytes);
    std::memcpy(g_key_argument.data(), text.data(), n);
    g_key_argument.resize(n);
}

bool KeyReadsStdin(const Parsed& parsed) {
    return parsed.value("--key-file") == std::optional<std::string>("-");
}

void ReadKey(const Parsed& parsed, KeyInUse& out) {
    const bool lenient = parsed.has("--lenient-key");
    const int given = parsed.has("--key") + parsed.has("--key-file") + parsed.has("--key-env");
    if (given == 0) {
        if (lenient)
            throw Failure("--lenient-key reads a key: give --key, --key-file or --key-env");
        return;
    }
    if (given > 1) throw Failure("give the key once: --key, --key-file or --key-env");
    if (parsed.has("--key")) {
        // Read once; the text goes, read or refused.
        struct WipeAfter {
            ~WipeAfter() { g_key_argument.wipe(); }
        } wipe_after;
        out.key = KeyOfText(g_key_argument.view(), lenient);
        return;
    }
    if (const std::optional<std::string> variable = parsed.value("--key-env")) {
        char* const value = std::getenv(variable->c_str());
        if (value == nullptr)
            throw Failure("key: environment variable " + QuoteArgument(*variable) + " is not set");
        // Read once; the text goes from the environment, read or refused.
        struct ConcealAfter {
            const std::string& name;
            char* value;
            ~ConcealAfter() { ConcealEnvironmentValue(name, value); }
        } conceal_after{*variable, value};
        out.key = KeyOfText(value, lenient);
        return;
    }
    LineSource source(parsed.value("--key-file"), "key");
    Secret<kMaxKeyLine> line;
    std::size_t size = 0;
    const LineRead read = source.read("Key: ", line.data(), kMaxKeyLine, size);
    line.resize(read == LineRead::kLine ? size : 0);
    if (read == LineRead::kNothing || (read == LineRead::kLine && size == 0)) {
        throw Failure("key: " + source.where() + " is empty");
    }
    if (read == LineRead::kTooLong) {
        throw Failure("key: the first line of " + source.where() + " is longer than " +
                      std::to_string(kMaxKeyLine) + " bytes, expected 12 characters");
    }
    out.key = KeyOfText(line.view(), lenient);
}

bool PasswordReadsStdin(const Parsed& parsed) {
    const std::optional<std::string> file = parsed.value("--password-file");
    return !file || *file == "-";
}

void CheckPasswordOptions(const Parsed& parsed) {
    if (parsed.has("--password-stdin") && parsed.has("--password-file")) {
        throw Failure("give one source of the password: --password-stdin or --password-file");
    }
    if (!parsed.has("--password-stdin") && !parsed.has("--password-file") && !IsTerminal(0)) {
        throw Failure(
            "the password has no source: give --password-stdin or --password-file FILE, or run "
            "on a terminal to be prompted");
    }
}

void ReadPassword(const Parsed& parsed, PasswordText& out) {
    LineSource source(parsed.value("--password-file"), "password");
    std::size_t size = 0;
    const LineRead read = source.read("Password: ", out.data(), kMaxPasswordBytes, size);
    // One rule, whatever the source: an empty line, or a source that ends before any, is the
    // empty password, which the library digests as it digests any other.
    out.resize(read == LineRead::kLine ? size : 0);
    const bool stdin_source = source.where() == "standard input";
    if (read == LineRead::kTooLong) {
        throw Failure("password longer than " + std::to_string(kMaxPasswordBytes) + " bytes " +
                      (source.terminal() ? "at the prompt"
                       : stdin_source    ? "on standard input"
                                         : "in " + source.where()));
    }
    // The exports read a zero-terminated text, which a zero byte would cut short: the C API,
    // which reads the length, checks the whole password without a branch on its bytes and
    // refuses one that holds a zero byte, in the library's words.
    char digest[VOSTREL_DIGEST_TEXT_CHARS];
    vostrel_error error;
    const int status = vostrel_change_string("", 0, out.c_str(), out.size(), nullptr,
                                             VOSTREL_DEFAULT_VERSION, digest, &error);
    common::SecureWipe(digest, sizeof digest);
    if (status != VOSTREL_OK) throw Failure(std::string(error.message, error.length));
}

}  // namespace vostrel::tool
