/*
 * Turns a command's syntax table into parsed options and arguments, and into its help text. Parse
 * walks the words once, from the given index on, looks up each option in the command's table and
 * then among the shared options, and stops at the first word it can't accept by throwing Failure.
 * A secret value goes to its option's take function and is concealed in the CommandLine, so Parse
 * changes the line it reads. Help prints the same table through WrapText, so an option added to it
 * is parsed and documented together.
 */
#include "args.h"

#include <cstdint>

#include "numbers.h"
#include "quote.h"
#include "status.h"

namespace vostrel::tool {
namespace {

// The result points into the command's own vector or at a shared constant, so it is valid only
// while that vector lives unchanged. Nullptr means the name is unknown.
const OptionSyntax* Find(const CommandSyntax& command, std::string_view name) {
    for (const OptionSyntax& o : command.options) {
        if (o.name == name) return &o;
    }
    for (const OptionSyntax* o : {&kJsonOption, &kHelpOption}) {
        if (o->name == name) return o;
    }
    return nullptr;
}

std::string See(const CommandSyntax& command) {
    return " (see vostrel " + std::string(command.name) + " --help)";
}

}  // namespace

// Greedy fill: indent counts against the first line too, because the caller has already filled
// that column. With indent 2 and width 7, "aa bb cc" gives "aa bb" (2+2+1+2 is 7, which fits),
// then "cc" on an indented line. A word longer than the width is kept whole.
std::string WrapText(std::string_view text, std::size_t indent, std::size_t width) {
    std::string out, line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(at, end - at);
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line.append(word);
        at = end + 1;
    }
    return out + line;
}

// A flag that was given yields an empty string, not nullopt.
std::optional<std::string> Parsed::value(std::string_view option) const {
    const auto it = values_.find(option);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// An empty word is an argument, while "--" passes as an option word, which lets Parse recognise it
// and stops it from serving as a value.
bool IsOptionWord(const std::string& word) {
    return word.size() > 1 && word[0] == '-' && !ReadNumber(word);
}

Parsed Parse(const CommandSyntax& command, CommandLine& line, std::size_t from) {
    const std::vector<std::string>& args = line.arguments();
    Parsed parsed;
    bool options_end = false;
    // A word the command did not expect: by its place alone when the command takes secrets.
    const auto word = [&](std::size_t i) {
        return command.takes_secrets ? "argument " + std::to_string(i)
                                     : "argument " + QuoteArgument(args[i]);
    };
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_end || !IsOptionWord(arg)) {
            // Tested before the word is stored, so a maximum of 0 refuses the first argument.
            if (parsed.arguments_.size() == command.max_arguments) {
                throw Failure(std::string(command.name) +
                              (command.max_arguments == 0 ? " takes no arguments: "
                                                          : " takes no more arguments: ") +
                              word(i) + " is not used" + See(command));
            }
            parsed.arguments_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        // --name=value: the name alone is ever shown, never the value.
        const std::size_t equals = arg.find('=');
        // Without an equals sign the position is npos, and substr then takes the whole word.
        const std::string name = arg.substr(0, equals);
        const OptionSyntax* syntax = Find(command, name);
        if (syntax == nullptr) {
            throw Failure(command.takes_secrets
                              ? word(i) + " is no option of " + std::string(command.name) +
                                    See(command)
                              : "unknown option " + QuoteArgument(name) + See(command));
        }
        if (parsed.has(name)) throw Failure(name + " is given twice" + See(command));
        if (syntax->value_name.empty()) {
            if (equals != std::string::npos) throw Failure(name + " takes no value" + See(command));
            parsed.values_[name] = "";
            continue;
        }
        // For --challenge=12 the equals sign is at 11, so the value starts at offset 12 of the
        // same word.
        std::size_t at = i, offset = equals + 1;
        if (equals == std::string::npos) {
            // The next word, unless it would be read as an option: --challenge --json is a
            // missing value, not a challenge named --json.
            if (i + 1 == args.size() || IsOptionWord(args[i + 1])) {
                std::string message = name;
                message.append(" needs a value, ").append(syntax->value_name);
                message.append(" (one that starts with - as ").append(name).append("=");
                message.append(syntax->value_name).append(")").append(See(command));
                throw Failure(message);
            }
            // Moving i as well keeps the loop from reading the value again as an argument.
            at = ++i;
            offset = 0;
        }
        // The order matters: take needs the value before conceal replaces it, and storing the
        // value before concealing would copy the secret into values_.
        if (syntax->take != nullptr) {
            syntax->take(std::string_view(args[at]).substr(offset));
            line.conceal(at, offset, kSecretPlaceholder);
        }
        parsed.values_[name] = args[at].substr(offset);
    }
    return parsed;
}

std::string Help(const CommandSyntax& command) {
    constexpr std::size_t kWidth = 100, kColumn = 26;
    std::string out = "Usage: vostrel " + std::string(command.name);
    if (!command.usage.empty()) out += " " + std::string(command.usage);
    out += "\n\n" + WrapText(command.summary, 0, kWidth) + "\n";
    if (!command.arguments.empty()) {
        out += "\nArguments:\n";
        for (const auto& [name, help] : command.arguments) {
            std::string left = "  " + std::string(name);
            // Pads to column 26, but keeps at least two spaces: a left part of 30 characters
            // becomes 32, and its help starts further right.
            left.resize(std::max(left.size() + 2, kColumn), ' ');
            out += left + WrapText(help, kColumn, kWidth) + "\n";
        }
    }
    out += "\nOptions:\n";
    // A copy, since the shared options are appended to it and so are listed last.
    std::vector<OptionSyntax> all = command.options;
    all.push_back(kJsonOption);
    all.push_back(kHelpOption);
    for (const OptionSyntax& o : all) {
        std::string left = "  " + std::string(o.name);
        if (!o.value_name.empty()) {
            left += ' ';
            left.append(o.value_name);
        }
        left.resize(std::max(left.size() + 2, kColumn), ' ');
        out += left + WrapText(o.help, kColumn, kWidth) + "\n";
    }
    return out;
}

}  // namespace vostrel::tool
