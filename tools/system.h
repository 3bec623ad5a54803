// What the tool needs of its platform: its arguments and file names as UTF-8, files opened by
// those names, and a process that keeps its secrets from other processes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vostrel::tool {

// Whether a UTF-8 locale prints a character beyond ASCII (as coreutils asks when it quotes a
// name): the C library's own tables of C.UTF-8, or, without them (Windows), every character but
// the C1 controls.
bool IsPrintable(char32_t character);

// Zeros the registers a call may leave text in and a later call saves on the stack, out of any
// wipe's reach (the dynamic linker's lazy binding, a signal handler): the vector registers and
// the scratch general registers the platform's convention gives to callees.
void ClearScratchRegisters();

// Standard input as bytes: no line-ending translation on Windows.
void SetStdinBinary();

// The command line as UTF-8 (argv itself on POSIX, the UTF-16 command line on Windows), and
// every copy of it the process holds, which other processes read: /proc/<pid>/cmdline on Linux;
// on Windows the process parameters' command line (GetCommandLineW, what any process list reads
// through NtQueryInformationProcess), its ANSI copy (GetCommandLineA), the C runtime's copies
// and argv.
class CommandLine {
  public:
    CommandLine(int argc, char** argv);
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    const std::vector<std::string>& arguments() const { return arguments_; }

    // Wipes argument `index` from `offset` on in every copy and puts `placeholder` there. What
    // other processes then read is the command line with the placeholder, whatever the length
    // of the text it replaced.
    void conceal(std::size_t index, std::size_t offset, std::string_view placeholder);

  private:
    std::vector<std::string> arguments_;
    int argc_;
    char** argv_;
#if !defined(_WIN32)
    char* shown_ = nullptr;  // argv's strings, one block: what /proc/<pid>/cmdline reads
    std::size_t shown_size_ = 0;
#endif
};

// Wipes the value of environment variable name, which getenv returned, in every copy the
// process holds that other processes read: on Linux the block the process was started with
// (/proc/<pid>/environ), where getenv's value lies, in every entry of that name; on Windows the
// C runtime's two copies and the process's own block. The variable then reads as empty.
void ConcealEnvironmentValue(const std::string& name, char* value);

// Keeps this process's memory from other processes and core dumps while it holds secrets: on
// Linux it is made not dumpable (no ptrace attach, no /proc/<pid>/mem for the same user) and its
// core limit is set to 0.
void ProtectProcessMemory();

// fopen for a UTF-8 file name, in binary mode. nullptr with errno set on failure; an empty name
// is ENOENT, as on POSIX.
std::FILE* OpenFile(const std::string& utf8_name);

// A descriptor open for reading a UTF-8 file name, and its close: for the secrets, read a byte
// at a time. -1 with errno set on failure.
int OpenForReading(const std::string& utf8_name);
void CloseFile(int fd);

}  // namespace vostrel::tool
