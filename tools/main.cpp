// vostrel: computes and decodes VostrelLib's values from the command line.
//
// The password strings and the time conversions go through the library's own C functions (the
// DLL on Windows), so the tool shows exactly what a client computes; the digest of files, the
// strict key reading, the constant-time check and the ISO 8601 texts come from the C++ API over
// the same core, and a goto time's text and the code pages from the C API, whose refusals the
// tool gives in the library's words. This file is the entry: the table of commands, the global
// options, and the translation of failures into one line on standard error and an exit status.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "args.h"
#include "codepage/code_pages.h"
#include "commands.h"
#include "output.h"
#include "quote.h"
#include "secrets.h"
#include "status.h"
#include "system.h"

#ifndef VOSTREL_VERSION
#define VOSTREL_VERSION "unknown"
#endif

namespace vostrel::tool {
namespace {

using codepage::EncodingNames;

const Command kCommands[] = {
    {&kLoginSyntax, RunLogin},   {&kChangeSyntax, RunChange}, {&kVerifySyntax, RunVerify},
    {&kDigestSyntax, RunDigest}, {&kTimeSyntax, RunTime},     {&kSwapSyntax, RunSwap},
};

const char kCommandList[] = "login, change, verify, digest, time or swap";

std::string Usage() {
    std::string out =
        "Usage: vostrel [--json] COMMAND [options]\n\n"
        "Computes and decodes VostrelLib's password strings, digests and times.\n\nCommands:\n";
    for (const Command& c : kCommands) {
        std::string left = "  " + std::string(c.syntax->name);
        left.resize(12, ' ');
        out += left + WrapText(c.syntax->summary, 12, 100) + "\n";
    }
    out +=
        "\nGlobal options:\n  --json      Print results as JSON, for scripts\n"
        "  --help      Print this help (COMMAND --help for a command's)\n"
        "  --version   Print the tool's version\n\n";
    out += WrapText("Encodings for --encoding: " + EncodingNames() +
                        "; each code page also as windows-N.",
                    0, 100) +
           "\n\n";
    out += WrapText(
               "Numbers are decimal or hexadecimal after 0x. Exit status: 0 on success, 1 on "
               "a mismatch (verify, a malformed answer too; digest --check) or a file that "
               "could not be read "
               "(digest), 2 on a usage, input or output error. See man vostrel.",
               0, 100) +
           "\n";
    return out;
}

const Command* FindCommand(const std::string& name) {
    for (const Command& c : kCommands) {
        if (name == c.syntax->name) return &c;
    }
    return nullptr;
}

Exit Run(CommandLine& line) {
    const std::vector<std::string>& args = line.arguments();
    bool json = false;
    std::size_t at = 1;
    while (at < args.size() && IsOptionWord(args[at])) ++at;
    const Command* command = at < args.size() ? FindCommand(args[at]) : nullptr;
    // Global options come before the command.
    for (std::size_t i = 1; i < at; ++i) {
        const std::string& arg = args[i];
        if (arg == "--json") {
            json = true;
        } else if (arg == "--help" || arg == "-h") {
            static_cast<void>(std::fputs(Usage().c_str(), stdout));
            return Exit::kSuccess;
        } else if (arg == "--version") {
            // As a command that takes no arguments refuses one.
            if (at < args.size()) {
                throw Failure("--version takes no arguments: argument " + QuoteArgument(args[at]) +
                              " is not used (see vostrel --help)");
            }
            std::printf("vostrel %s\n", VOSTREL_VERSION);
            return Exit::kSuccess;
        } else if (command != nullptr && !command->syntax->takes_secrets && !MayHoldSecret(arg)) {
            throw Failure("unknown option " + QuoteArgument(arg.substr(0, arg.find('='))) +
                          " (see vostrel --help)");
        } else {
            // Before a command that takes secrets, or none, the word may be a secret.
            throw Failure(UnknownOption(arg,
                                        "argument " + std::to_string(i) + " is no global option",
                                        " (see vostrel --help)"));
        }
    }
    if (at == args.size()) {
        static_cast<void>(std::fputs(Usage().c_str(), stderr));
        return Exit::kUsage;
    }
    if (command == nullptr) {
        throw Failure("unknown command " + QuoteArgument(args[at]) + ": expected " + kCommandList +
                      " (see vostrel --help)");
    }
    const Parsed parsed = Parse(*command->syntax, line, at + 1);
    if (parsed.has("--help")) {
        static_cast<void>(std::fputs(Help(*command->syntax).c_str(), stdout));
        return Exit::kSuccess;
    }
    return command->run(parsed, json || parsed.has("--json"));
}

}  // namespace
}  // namespace vostrel::tool

int main(int argc, char** argv) {
    namespace tool = vostrel::tool;
    tool::ProtectProcessMemory();
    tool::StartOutput();
    try {
        tool::CommandLine line(argc, argv);
        const tool::Exit status = tool::Run(line);
        tool::FinishOutput();
        return static_cast<int>(status);
    } catch (const std::exception& e) {
        // The tool's own failures and the library's errors (a bad key, date or number).
        tool::Warn(e.what());
        return static_cast<int>(tool::Exit::kUsage);
    }
}
