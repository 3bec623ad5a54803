#include "args.h"

#include <cstdint>

#include "numbers.h"
#include "quote.h"
#include "status.h"

namespace vostrel::tool {
namespace {

const OptionSyntax* Find(const CommandSyntax& command, std::string_view name) {
    for (const OptionSyntax& o : command.options) {
        if (o.name == name || (!o.short_name.empty() && o.short_name == name)) return &o;
    }
    for (const OptionSyntax* o : {&kJsonOption, &kHelpOption}) {
        if (o->name == name) return o;
    }
    return nullptr;
}

std::string See(const CommandSyntax& command) {
    return " (see vostrel " + std::string(command.name) + " --help)";
}

// The flags of a word of short flags joined (-cw), or nothing when it is not one.
std::vector<const OptionSyntax*> JoinedFlags(const CommandSyntax& command,
                                             const std::string& word) {
    std::vector<const OptionSyntax*> flags;
    if (word.size() < 3 || word[0] != '-' || word[1] == '-') return flags;
    for (std::size_t i = 1; i < word.size(); ++i) {
        const OptionSyntax* flag = Find(command, std::string{'-', word[i]});
        if (flag == nullptr || !flag->value_name.empty() || flag->short_name.empty()) return {};
        flags.push_back(flag);
    }
    return flags;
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

std::size_t Parsed::place(std::string_view option) const {
    const auto it = places_.find(option);
    return it == places_.end() ? 0 : it->second;
}

// An empty word is an argument, while "--" passes as an option word, which lets Parse recognise it
// and stops it from serving as a value.
bool IsOptionWord(const std::string& word) {
    return word.size() > 1 && word[0] == '-' && !ReadNumber(word);
}

bool HasOptionShape(std::string_view word) {
    const std::size_t dashes = word.substr(0, 2) == "--" ? 2 : word.substr(0, 1) == "-" ? 1 : 0;
    if (dashes == 0 || word.size() == dashes) return false;
    if (word[dashes] < 'a' || word[dashes] > 'z') return false;
    for (const char c : word.substr(dashes)) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
    return true;
}

bool MayHoldSecret(std::string_view word) {
    const std::string_view name = word.substr(0, word.find('='));
    const std::size_t dashes = name.find_first_not_of('-');
    if (dashes == std::string_view::npos) return false;
    const std::string_view bare = name.substr(dashes);
    for (const std::string_view secret : {"key", "password", "answer"}) {
        if (bare.size() > secret.size() && bare.substr(0, secret.size()) == secret) return true;
    }
    return false;
}

std::string UnknownOption(const std::string& word, const std::string& place,
                          const std::string& see) {
    const std::string name = word.substr(0, word.find('='));
    if (name == "--password") {
        return "unknown option " + QuoteArgument(name) +
               ": a password never goes on the command line; " + std::string(kPasswordSources) +
               see;
    }
    const bool named = HasOptionShape(word) && !MayHoldSecret(word);
    return (named ? "unknown option " + QuoteArgument(word) : place) + see;
}

Parsed Parse(const CommandSyntax& command, CommandLine& line, std::size_t from) {
    const std::vector<std::string>& args = line.arguments();
    Parsed parsed;
    bool options_end = false;
    std::size_t given = 0;  // options given so far, each joined flag one
    // A word the command did not expect: by its place alone when the command takes secrets.
    const auto word = [&](std::size_t i) {
        return command.takes_secrets ? "argument " + std::to_string(i)
                                     : "argument " + QuoteArgument(args[i]);
    };
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_end || !IsOptionWord(arg)) {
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
        const std::string name = arg.substr(0, equals);
        const OptionSyntax* syntax = Find(command, name);
        if (syntax == nullptr) {
            const std::vector<const OptionSyntax*> flags = JoinedFlags(command, arg);
            if (flags.empty()) {
                const std::string place = "argument " + std::to_string(i) + " is no option of " +
                                          std::string(command.name);
                throw Failure(command.takes_secrets || MayHoldSecret(name)
                                  ? UnknownOption(arg, place, See(command))
                                  : "unknown option " + QuoteArgument(name) + See(command));
            }
            for (const OptionSyntax* flag : flags) {
                const std::string flag_name(flag->name);
                if (parsed.has(flag_name))
                    throw Failure(flag_name + " is given twice" + See(command));
                parsed.values_[flag_name] = "";
                parsed.places_[flag_name] = ++given;
            }
            continue;
        }
        const std::string option(syntax->name);
        if (parsed.has(option)) throw Failure(option + " is given twice" + See(command));
        parsed.places_[option] = ++given;
        if (syntax->value_name.empty()) {
            if (equals != std::string::npos) throw Failure(name + " takes no value" + See(command));
            parsed.values_[option] = "";
            continue;
        }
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
            at = ++i;
            offset = 0;
        }
        if (syntax->take != nullptr) {
            syntax->take(std::string_view(args[at]).substr(offset));
            line.conceal(at, offset, kSecretPlaceholder);
        }
        parsed.values_[option] = args[at].substr(offset);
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
            left.resize(std::max(left.size() + 2, kColumn), ' ');
            out += left + WrapText(help, kColumn, kWidth) + "\n";
        }
    }
    out += "\nOptions:\n";
    std::vector<OptionSyntax> all = command.options;
    all.push_back(kJsonOption);
    all.push_back(kHelpOption);
    for (const OptionSyntax& o : all) {
        std::string left = "  ";
        if (!o.short_name.empty()) left.append(o.short_name).append(", ");
        left.append(o.name);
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
