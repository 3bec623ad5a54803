#include "terminal.h"

#include <cerrno>
#include <cstring>

#include "common/wipe.h"
#include "status.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace vostrel::tool {

#if defined(_WIN32)

namespace {

HANDLE g_console = INVALID_HANDLE_VALUE;
DWORD g_saved_mode = 0;

// Ctrl-C and Ctrl-Break: the console as it was, then the default handler ends the tool.
BOOL WINAPI RestoreOnControl(DWORD) {
    SetConsoleMode(g_console, g_saved_mode);
    return FALSE;
}

}  // namespace

bool IsTerminal(int fd) {
    // A console, not merely a character device (_isatty is true for NUL as well).
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &mode) != 0;
}

LineRead ReadFromTerminal(int fd, const char* prompt, char* buffer, std::size_t capacity,
                          std::size_t& size) {
    g_console = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (GetConsoleMode(g_console, &g_saved_mode) == 0) throw Failure("the console cannot be read");
    SetConsoleCtrlHandler(RestoreOnControl, TRUE);
    SetConsoleMode(g_console, g_saved_mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    DWORD written = 0;
    if (out != INVALID_HANDLE_VALUE) {
        WriteFile(out, prompt, static_cast<DWORD>(std::strlen(prompt)), &written, nullptr);
    }
    // UTF-16 from the console, a character at a time, then UTF-8.
    wchar_t wide[4096 + 1];
    std::size_t n = 0;
    bool any = false, too_long = false;
    wchar_t c = 0;
    DWORD read = 0;
    while (ReadConsoleW(g_console, &c, 1, &read, nullptr) != 0 && read == 1) {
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
    SetConsoleMode(g_console, g_saved_mode);
    SetConsoleCtrlHandler(RestoreOnControl, FALSE);
    if (out != INVALID_HANDLE_VALUE) {
        WriteFile(out, "\r\n", 2, &written, nullptr);
        CloseHandle(out);
    }
    size = 0;
    LineRead result = LineRead::kLine;
    if (!any) {
        result = LineRead::kNothing;
    } else if (too_long) {
        result = LineRead::kTooLong;
    } else if (n != 0) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), buffer,
                                              static_cast<int>(capacity), nullptr, nullptr);
        if (bytes == 0) {
            common::SecureWipe(buffer, capacity);
            result = LineRead::kTooLong;
        } else {
            size = static_cast<std::size_t>(bytes);
        }
    }
    common::SecureWipe(wide, sizeof wide);
    return result;
}

#else

namespace {

// What the signal handlers need: plain values, each set before the handlers are installed.
int g_fd = -1;
int g_prompt_fd = -1;
const char* g_prompt = "";
termios g_saved{};
termios g_quiet{};

void Write(int fd, const char* text) {
    std::size_t n = std::strlen(text);
    while (n > 0) {
        const ssize_t done = write(fd, text, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return;
        text += done;
        n -= static_cast<std::size_t>(done);
    }
}

void Unblock(int signal) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Every handler uses only what is safe in a signal handler: tcsetattr, write, signal, raise.
// The terminal as it was, then the signal's own action (death, or a stop).
void RestoreAndRaise(int signal) {
    tcsetattr(g_fd, TCSANOW, &g_saved);
    Write(g_prompt_fd, "\n");
    static_cast<void>(::signal(signal, SIG_DFL));
    Unblock(signal);
    static_cast<void>(raise(signal));
}

void OnEndingSignal(int signal) {
    const int saved_errno = errno;
    RestoreAndRaise(signal);
    errno = saved_errno;
}

void OnStop(int signal) {
    const int saved_errno = errno;
    RestoreAndRaise(signal);  // stops here; SIGCONT's handler runs when the tool goes on
    struct sigaction again {};
    again.sa_handler = OnStop;
    sigemptyset(&again.sa_mask);
    sigaction(SIGTSTP, &again, nullptr);
    errno = saved_errno;
}

void OnContinue(int) {
    const int saved_errno = errno;
    tcsetattr(g_fd, TCSANOW, &g_quiet);
    Write(g_prompt_fd, g_prompt);
    errno = saved_errno;
}

// Whether the signal's own action ends the process (at once, or with a core): every signal but
// those that stop it, continue it or are ignored by default, and the two no process can catch.
bool EndsProcess(int signal) {
    switch (signal) {
        case SIGKILL:
        case SIGSTOP:
        case SIGTSTP:
        case SIGTTIN:
        case SIGTTOU:
        case SIGCONT:
        case SIGCHLD:
        case SIGURG:
        case SIGWINCH:
            return false;
        default:
            return true;
    }
}

// The handlers, for the time of one read. A signal the tool was started with ignored stays
// ignored (nohup's SIGHUP, a background job's SIGINT), but for SIGPIPE: a parent that ignores
// it for its own writes (Python does) passes that on by accident, and a prompt that went on
// after one would go on with no one to answer it.
class Handlers {
  public:
    Handlers() {
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_handler = OnEndingSignal;
        for (int signal = 1; signal < NSIG; ++signal) {
            Saved& ending = saved_[signal];
            // The C library's own signals among the real-time ones refuse a new action.
            if (!EndsProcess(signal) || sigaction(signal, nullptr, &ending.action) != 0) continue;
            if (ending.action.sa_handler == SIG_IGN && signal != SIGPIPE) continue;
            ending.replaced = sigaction(signal, &action, nullptr) == 0;
        }
        sigaction(SIGTSTP, nullptr, &saved_stop_);
        if (saved_stop_.sa_handler != SIG_IGN) {
            action.sa_handler = OnStop;
            sigaction(SIGTSTP, &action, nullptr);
        }
        action.sa_handler = OnContinue;
        sigaction(SIGCONT, &action, &saved_continue_);
    }
    ~Handlers() {
        for (int signal = 1; signal < NSIG; ++signal) {
            if (saved_[signal].replaced) sigaction(signal, &saved_[signal].action, nullptr);
        }
        sigaction(SIGTSTP, &saved_stop_, nullptr);
        sigaction(SIGCONT, &saved_continue_, nullptr);
    }
    Handlers(const Handlers&) = delete;
    Handlers& operator=(const Handlers&) = delete;

  private:
    // Each signal's action before, where it was replaced.
    struct Saved {
        bool replaced = false;
        struct sigaction action {};
    };
    Saved saved_[NSIG];
    struct sigaction saved_stop_ {
    }, saved_continue_{};
};

// Echo off for its lifetime.
class EchoOff {
  public:
    explicit EchoOff(int fd) {
        if (tcgetattr(fd, &g_saved) != 0) {
            throw Failure(std::string("the terminal cannot be read: ") + std::strerror(errno));
        }
        g_fd = fd;
        g_quiet = g_saved;
        g_quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        g_quiet.c_lflag |= ICANON;
        tcsetattr(fd, TCSAFLUSH, &g_quiet);
    }
    ~EchoOff() { tcsetattr(g_fd, TCSAFLUSH, &g_saved); }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
};

// The most of a line a terminal in canonical mode passes on Linux (its buffer of 4096 bytes
// keeps the last for the newline); what is typed beyond it is dropped unseen, so a line that
// long may have been cut.
constexpr std::size_t kTerminalLine = 4095;

// The terminal's own device, for the prompt: fd may be open for reading only.
class PromptOutput {
  public:
    explicit PromptOutput(int fd) {
        const char* name = ttyname(fd);
        fd_ = name != nullptr ? open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1;
        g_prompt_fd = fd_ >= 0 ? fd_ : STDERR_FILENO;
    }
    ~PromptOutput() {
        if (fd_ >= 0) close(fd_);
    }
    PromptOutput(const PromptOutput&) = delete;
    PromptOutput& operator=(const PromptOutput&) = delete;

  private:
    int fd_;
};

}  // namespace

bool IsTerminal(int fd) {
    return isatty(fd) != 0;
}

LineRead ReadFromTerminal(int fd, const char* prompt, char* buffer, std::size_t capacity,
                          std::size_t& size) {
    const PromptOutput output(fd);
    g_prompt = prompt;
    LineRead result = LineRead::kNothing;
    size = 0;
    {
        const EchoOff quiet(fd);
        const Handlers handlers;
        Write(g_prompt_fd, prompt);
        bool any = false;
        for (;;) {
            char c = 0;
            const ssize_t n = read(fd, &c, 1);
            if (n < 0 && errno == EINTR) continue;  // a signal that did not end the tool
            if (n < 0) {
                const int error = errno;
                common::SecureWipe(buffer, capacity);
                size = 0;
                throw Failure(std::string("cannot read the terminal: ") + std::strerror(error));
            }
            if (n == 0) break;
            any = true;
            if (c == '\n') break;
            if (c == '\r') continue;
            if (size == capacity) {
                result = LineRead::kTooLong;
                continue;  // the rest of the line is read and dropped
            }
            buffer[size++] = c;
        }
        if (size >= kTerminalLine) result = LineRead::kTooLong;
        if (result == LineRead::kTooLong) {
            common::SecureWipe(buffer, capacity);
            size = 0;
        } else if (any) {
            result = LineRead::kLine;
        }
    }
    Write(g_prompt_fd, "\n");
    return result;
}

#endif

}  // namespace vostrel::tool
