// Secrets typed at a terminal: a prompt on the terminal, no echo, and the terminal left as it
// was found on every way out.
#pragma once

#include <cstddef>

namespace vostrel::tool {

enum class LineRead { kLine, kNothing, kTooLong };

// Whether fd is a terminal (on Windows, a console).
bool IsTerminal(int fd);

// Shows prompt on the terminal of fd and reads one line from it with echo off. Echo is off
// before the prompt appears and is restored on every way out: a normal return, an error, and
// every signal whose action ends the process, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1,
// SIGALRM and the rest (the terminal is restored, then the tool dies by the same signal, so the
// shell sees it); one the tool was started with ignored stays ignored, but SIGPIPE, which ends
// the prompt all the same. SIGTSTP restores the terminal and stops; when the tool is
// continued, echo goes off again and the prompt is shown again. On a Windows console the line is
// read as UTF-16 and stored as UTF-8, and Ctrl-C restores the console before the tool ends.
// On Linux a line that reaches the terminal's own limit of a line (4095 bytes), which may have
// been cut, is kTooLong.
LineRead ReadFromTerminal(int fd, const char* prompt, char* buffer, std::size_t capacity,
                          std::size_t& size);

}  // namespace vostrel::tool
