// What the tool needs of its platform: its arguments and file names as UTF-8, files opened by
// those names, and a process that keeps its secrets from other processes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace vostrel::tool {

// Standard input as bytes: no line-ending translation on Windows.
void SetStdinBinary();

// The command line as UTF-8: argv itself on POSIX, the UTF-16 command line on Windows.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Wipes argv[index] from its offset on: the text the system shows as this process's command
// line (/proc/<pid>/cmdline). A secret typed there is visible to other users until then.
void WipeArgument(int argc, char** argv, std::size_t index, std::size_t offset);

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
