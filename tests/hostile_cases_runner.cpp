// The C++ API's side of the shared table of hostile cases (tests/hostile_cases.json), and the
// exports' where a case applies: hostile_cases_test.py writes each case as one line, "CALL
// NAME=VALUE ...", texts in hexadecimal and numbers in decimal ("-" for no key), and reads back
// one line a case: "value ..." or "refused". The password cases also run through the two exports
// (the native library, or the DLL under Wine), which must give the API's answer or refuse too.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "VostrelLib.h"
#include "vostrel/vostrel.hpp"

namespace {

using Args = std::map<std::string, std::string>;

// Each pass takes one pair of digits, so "616c" gives "al". The i + 1 bound leaves out an odd last
// digit, and an empty text gives an empty string.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// An empty text ("name=") is a value like any other, but a missing one makes at() throw
// std::out_of_range, which main does not turn into "refused".
std::string Text(const Args& args, const std::string& name) {
    return FromHex(args.at(name));
}

// Reads 64 signed bits, so both -1 and 4294967295 get through for a 32-bit word; the callers cast
// the result down.
std::int64_t Number(const Args& args, const std::string& name, std::int64_t otherwise = 0) {
    const auto found = args.find(name);
    return found == args.end() ? otherwise : std::stoll(found->second);
}

// A missing key and "-" both mean no key, while "key=" is a key text that is given and empty. The
// mark cannot clash with a text, since "-" is no hexadecimal digit.
std::optional<std::string> KeyText(const Args& args) {
    const auto found = args.find("key");
    if (found == args.end() || found->second == "-") return std::nullopt;
    return FromHex(found->second);
}

// The string of one export, or "refused" for a null result.
std::string FromExport(BSTR result) {
    if (result == nullptr) return "refused";
    // The length comes from the BSTR itself, counted in bytes because the result holds narrow
    // characters. The copy has to be made before the string is freed.
    std::string text(reinterpret_cast<const char*>(result), SysStringByteLen(result));
    SysFreeString(result);
    return "value " + text;
}

// The password strings through the exports, on writable copies of the texts.
std::string ThroughExports(const std::string& call, const Args& args) {
    std::string name = Text(args, "name"), password = Text(args, "password");
    const std::optional<std::string> key = KeyText(args);
    const auto version =
        static_cast<std::int32_t>(Number(args, "version", vostrel::kDefaultVersion));
    // Points into key, which must therefore stay alive until the export returns.
    const char* key_arg = key ? key->c_str() : nullptr;
    if (call == "change_string") {
        return FromExport(
            EncryptPasswordChangeString(name.data(), password.data(), key_arg, version));
    }
    return FromExport(EncryptPasswordString(name.data(), password.data(),
                                            static_cast<std::int32_t>(Number(args, "challenge")),
                                            key_arg, version));
}

// Gives the "value ..." line of one call. A refusal is not returned: it leaves as the
// vostrel::Error that the library throws, and main turns it into "refused".
std::string Run(const std::string& call, const Args& args) {
    const std::optional<std::string> key_text = KeyText(args);
    // Parsing waits until a call asks for the key, so a key text that parse rejects refuses only
    // the calls that use one.
    const auto key = [&]() -> std::optional<vostrel::Key> {
        if (!key_text) return std::nullopt;
        return vostrel::Key::parse(*key_text);
    };
    const auto version =
        static_cast<std::int32_t>(Number(args, "version", vostrel::kDefaultVersion));
    // The cast keeps the low 32 bits: -1 and 4294967295 both become 0xFFFFFFFF.
    const auto challenge = static_cast<std::uint32_t>(Number(args, "challenge"));
    if (call == "change_string") {
        return "value " +
               vostrel::change_string(Text(args, "name"), Text(args, "password"), key(), version)
                   .str();
    }
    if (call == "login_answer") {
        return "value " + vostrel::login_answer(Text(args, "name"), Text(args, "password"),
                                                challenge, key(), version)
                              .str();
    }
    if (call == "verify_login_answer") {
        const bool right =
            vostrel::verify_login_answer(Text(args, "name"), Text(args, "password"), challenge,
                                         key(), version, Text(args, "answer"));
        return right ? "value true" : "value false";
    }
    if (call == "key_parse") return "value " + vostrel::Key::parse(Text(args, "text")).text();
    if (call == "key_lenient")
        return "value " + vostrel::Key::parse_lenient(Text(args, "text")).text();
    if (call == "parse_iso8601") {
        // A time without millis prints 0 in that place, just as one whose millis are 0.
        const vostrel::Iso8601Time t = vostrel::parse_iso8601_time(Text(args, "text"));
        return "value " + std::to_string(t.seconds) + " " + std::to_string(t.millis.value_or(0));
    }
    if (call == "format_iso8601_utc") {
        return "value " +
               vostrel::format_iso8601_utc(static_cast<std::int32_t>(Number(args, "seconds")),
                                           static_cast<std::uint32_t>(Number(args, "millis")));
    }
    if (call == "info_word_repack") {
        return "value " + std::to_string(vostrel::InfoWord::unpack(
                                             static_cast<std::uint32_t>(Number(args, "word")))
                                             .pack());
    }
    if (call == "time_u_local_clock") {
        const vostrel::TimeU t{static_cast<std::uint32_t>(Number(args, "info")),
                               static_cast<std::int32_t>(Number(args, "seconds"))};
        const vostrel::CivilTime c = vostrel::civil_from_seconds(t.local_seconds());
        std::ostringstream out;
        out << "value " << c.year << ' ' << c.month << ' ' << c.day << ' ' << c.hour << ' '
            << c.minute << ' ' << c.second;
        return out.str();
    }
    // Read with stoull rather than Number, because a value from 2^63 up would make std::stoll
    // throw.
    if (call == "bigtime_millis")
        return "value " + std::to_string(vostrel::BigTime{std::stoull(args.at("value"))}.millis());
    // A std::logic_error passes main's handler and ends the run, so a misspelt call cannot pass
    // for a refusal.
    throw std::logic_error("no such call: " + call);
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        std::string call, field;
        fields >> call;
        Args args;
        while (fields >> field) {
            // Splits at the first equals sign. In a field without one, npos + 1 wraps to 0, so the
            // whole field becomes both name and value.
            const std::size_t equals = field.find('=');
            args[field.substr(0, equals)] = field.substr(equals + 1);
        }
        std::string answer;
        try {
            answer = Run(call, args);
        } catch (const vostrel::Error&) {
            answer = "refused";
        }
        // The exports give the API's answer, or refuse, wherever their C texts can hold the case.
        if ((call == "change_string" || call == "login_answer") &&
            Text(args, "name").find('\0') == std::string::npos &&
            Text(args, "password").find('\0') == std::string::npos) {
            // Runs after a refusal too: "refused" is then compared like any other answer, so an
            // export that gives a value there shows up as a difference.
            const std::string exported = ThroughExports(call, args);
            if (exported != answer) {
                std::cout << "exports differ: " << exported << " / API: ";
            }
        }
        // After a difference this completes the same line, as in "exports differ: refused / API:
        // value ...", so the reader still gets one line a case.
        std::cout << answer << '\n';
    }
    // Flushing first lets a failed write show in the exit status.
    return std::cout.flush() ? 0 : 1;
}
