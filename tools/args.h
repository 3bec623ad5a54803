// The command line: each command's options and arguments declared in a table, read by one
// parser with the tool's own messages, and its help made from the same table.
//
// Options are --name VALUE or --name=VALUE, and flags --name, some also -n (several of those as
// one word, -nm). "--" ends the options; "-" alone and a negative number are arguments. An option
// given twice, an option the command does not take, a flag given a value, an option whose value
// would be another option (--name --json) and an argument the command does not use are errors.
// No message shows the value of an option, or, for a command that takes secrets, any word it did
// not expect (an unknown option included) that lacks the shape of an option's name, or, in any
// command, an unknown word that starts with the name of an option that takes a secret
// (--key0123456789ab): a secret typed in the wrong place is never repeated. A secret option's
// value (--key) is taken where the parser reads it, and leaves every copy of the command line.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system.h"

namespace vostrel::tool {

struct OptionSyntax {
    std::string_view name;        // "--challenge"
    std::string_view value_name;  // "C"; empty for a flag
    std::string_view help;
    // For a secret: receives the value, which then leaves the command line.
    void (*take)(std::string_view value) = nullptr;
    std::string_view short_name = {};  // "-c", for a flag that has one; flags join as -cw
};

struct CommandSyntax {
    std::string_view name;   // "login"
    std::string_view usage;  // what follows the command in the usage line
    std::string_view summary;
    std::vector<OptionSyntax> options;
    std::vector<std::pair<std::string_view, std::string_view>> arguments;  // name, help
    std::size_t max_arguments;  // SIZE_MAX for any number
    bool takes_secrets;         // its unexpected arguments are never shown
};

// One command's command line, read.
class Parsed {
  public:
    bool has(std::string_view option) const { return values_.count(std::string(option)) != 0; }
    // The option's value; nullopt when it was not given.
    std::optional<std::string> value(std::string_view option) const;
    const std::vector<std::string>& arguments() const { return arguments_; }
    // Where the option was given among the options: 1 for the first, 0 when it was not given;
    // flags joined in one word (-bt) keep their order. Of options where the last one given wins.
    std::size_t place(std::string_view option) const;

  private:
    friend Parsed Parse(const CommandSyntax&, CommandLine&, std::size_t);
    std::map<std::string, std::string, std::less<>> values_;
    std::map<std::string, std::size_t, std::less<>> places_;
    std::vector<std::string> arguments_;
};

// Reads the arguments from `from` on as the command's options and arguments; Failure for
// anything it does not take. --json and --help are every command's.
Parsed Parse(const CommandSyntax& command, CommandLine& line, std::size_t from);

// Whether the word is read as an option: it starts with '-', is not "-" alone and is no number.
bool IsOptionWord(const std::string& word);

// Whether the word has the shape of an option's name, which a message may show: one or two
// dashes, then a lower-case letter, and lower-case letters, digits and dashes (no '='). Every
// option of the tool and of md5sum has it; a word with capitals or other signs may be a secret.
bool HasOptionShape(std::string_view word);

// Whether the word starts with the name of an option that takes a secret and goes on past it
// (--key0123456789ab, -password..., --answer...: the space or '=' forgotten), so that it may
// hold the secret; its value after '=' aside.
bool MayHoldSecret(std::string_view word);

// The message for a word that is no option: its name where it has an option's shape and may
// hold no secret, else its place (as "argument 6 is no option of login"), with see after it;
// for --password, with or without its value, where a password comes from.
std::string UnknownOption(const std::string& word, const std::string& place,
                          const std::string& see);

// Where a password comes from, for a message.
inline constexpr std::string_view kPasswordSources =
    "it is read at a prompt on a terminal, or from the first line of standard input "
    "(--password-stdin) or of a file (--password-file FILE)";

// Words of text wrapped to width columns, each line after the first indented by indent.
std::string WrapText(std::string_view text, std::size_t indent, std::size_t width);

// The command's help: its usage, summary, options and arguments.
std::string Help(const CommandSyntax& command);

// What a secret option's value reads as once it is taken.
inline constexpr std::string_view kSecretPlaceholder = "(key)";

// The options every command takes.
inline constexpr OptionSyntax kJsonOption = {"--json", "", "Print the result as JSON, for scripts"};
inline constexpr OptionSyntax kHelpOption = {"--help", "", "Print this help and exit"};

}  // namespace vostrel::tool
