// Reading a secret from the user: a prompt without echo on a terminal, or a line from a stream.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace vostrel::tool {

// Whether standard input is a terminal.
bool StdinIsTerminal();

// Prompts on standard error and reads one line from the terminal with echo off. nullopt at end
// of input.
std::optional<std::string> ReadSecretFromTerminal(const char* prompt);

// Standard input as bytes: no line-ending translation on Windows.
void SetStdinBinary();

// One line from a stream, without its line ending (\n or \r\n). nullopt when there is none.
std::optional<std::string> ReadLine(std::FILE* stream);

}  // namespace vostrel::tool
