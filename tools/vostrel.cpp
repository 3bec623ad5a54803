// vostrel: computes and decodes VostrelLib's values from the command line.
//
// The password strings and the time conversions go through the library's own C functions (the
// DLL on Windows), so the tool shows exactly what a client computes; the digest of files, the
// strict key parse, the constant-time check and the ISO 8601 texts come from the C++ API over
// the same core.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "VostrelLib.h"
#include "terminal.h"
#include "vostrel/vostrel.hpp"

#ifndef VOSTREL_VERSION
#define VOSTREL_VERSION "unknown"
#endif

namespace {

using vostrel::Error;

constexpr int kUsageError = 2;

// ---- parsing what the user typed -------------------------------------------------------------

// A decimal or 0x-hexadecimal number in [min, max]; Error naming the option otherwise.
std::int64_t ParseNumber(const std::string& text, const char* what, std::int64_t min,
                         std::uint64_t max) {
    const char* p = text.c_str();
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long magnitude = std::strtoull(p, &end, base);
    const bool digits = end != p && *end == '\0' && *p != '-' && *p != '+' && *p != ' ';
    const bool in_range =
        errno == 0 &&
        (negative ? magnitude <= static_cast<std::uint64_t>(-(min + 1)) + 1u : magnitude <= max);
    if (!digits || !in_range) {
        char range[96];
        std::snprintf(range, sizeof range, "%" PRId64 " to %" PRIu64 " (decimal or 0x-hex)", min,
                      max);
        throw Error(std::string("bad ") + what + " \"" + text + "\": expected a number from " +
                    range);
    }
    return negative ? -static_cast<std::int64_t>(magnitude - 1) - 1
                    : static_cast<std::int64_t>(magnitude);
}

// A 32-bit word given as signed or unsigned.
std::uint32_t ParseWord(const std::string& text, const char* what) {
    return static_cast<std::uint32_t>(ParseNumber(text, what, INT32_MIN, UINT32_MAX));
}

std::optional<vostrel::Key> ParseKey(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return vostrel::Key::parse(text);
}

// ---- output ---------------------------------------------------------------------------------

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Hex32(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08" PRIX32, v);
    return text;
}

// ---- passwords ------------------------------------------------------------------------------

struct PasswordSource {
    bool from_stdin = false;
    std::string file;

    void Add(CLI::App& command) {
        command.add_flag("--password-stdin", from_stdin,
                         "Read the password from the first line of standard input");
        command
            .add_option("--password-file", file, "Read the password from the first line of FILE")
            ->type_name("FILE");
    }

    // The password, from the first source given, else from a prompt on a terminal.
    std::string Read() const {
        std::optional<std::string> line;
        if (!file.empty()) {
            std::FILE* f = std::fopen(file.c_str(), "rb");
            if (f == nullptr)
                throw Error("cannot open password file \"" + file + "\": " + std::strerror(errno));
            line = vostrel::tool::ReadLine(f);
            std::fclose(f);
            if (!line) throw Error("password file \"" + file + "\" is empty");
        } else if (from_stdin) {
            line = vostrel::tool::ReadLine(stdin);
            if (!line) throw Error("no password on standard input");
        } else if (vostrel::tool::StdinIsTerminal()) {
            line = vostrel::tool::ReadSecretFromTerminal("Password: ");
            if (!line) throw Error("no password entered");
        } else {
            throw Error(
                "no password: give --password-stdin or --password-file FILE, or run on "
                "a terminal to be prompted");
        }
        if (line->find('\0') != std::string::npos)
            throw Error("the password holds a zero byte, which no client can send");
        return *line;
    }
};

// Options shared by login, change and verify.
struct Credentials {
    std::string name, key, version = "0x104001";
    PasswordSource password;

    void Add(CLI::App& command) {
        command.add_option("--name", name, "The user name")->required();
        password.Add(command);
        command.add_option("--key", key, "The key: exactly 12 hexadecimal digits (default: none)")
            ->type_name("HEX12");
        command
            .add_option("--version", version,
                        "The client's version number; above 0x104000 the name and password are "
                        "upper-cased and joined (default 0x104001)")
            ->type_name("V");
    }
};

// The result of one of the two exports, as text; frees the string.
std::string TakeString(BSTR result) {
    if (result == nullptr) throw Error("the library returned no string (out of memory?)");
    std::string text(reinterpret_cast<const char*>(result), SysStringByteLen(result));
    SysFreeString(result);
    return text;
}

// The exports upper-case their texts in place: give them copies.
std::vector<char> Writable(const std::string& s) {
    std::vector<char> v(s.begin(), s.end());
    v.push_back('\0');
    return v;
}

void PrintOne(bool json, const char* field, const std::string& value) {
    if (json)
        std::printf("{%s: %s}\n", JsonString(field).c_str(), JsonString(value).c_str());
    else
        std::printf("%s\n", value.c_str());
}

// ---- digest ---------------------------------------------------------------------------------

// md5sum's line: names with a backslash or newline are escaped and the line starts with '\'.
std::string Md5sumLine(const std::string& digest, const std::string& name) {
    std::string escaped;
    bool escapes = false;
    for (char c : name) {
        if (c == '\\') {
            escaped += "\\\\";
            escapes = true;
        } else if (c == '\n') {
            escaped += "\\n";
            escapes = true;
        } else {
            escaped += c;
        }
    }
    return (escapes ? "\\" : "") + digest + "  " + escaped;
}

vostrel::DigestText DigestStream(std::FILE* f, const std::optional<vostrel::Key>& key,
                                 const std::string& name) {
    vostrel::Digester digester(key);
    std::vector<char> buffer(1 << 16);
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) != 0)
        digester.update({buffer.data(), n});
    if (std::ferror(f)) throw Error("cannot read \"" + name + "\": " + std::strerror(errno));
    return digester.finish();
}

// ---- time -----------------------------------------------------------------------------------

struct Decoded {
    std::string kind;
    time_u record{};
    std::optional<std::uint64_t> big;
};

void PrintTime(const Decoded& d, bool json) {
    const vostrel::TimeU t{d.record.info, d.record.seconds};
    const vostrel::InfoWord f = t.fields();
    struct tm local;
    time_u_to_struct_tm(d.record, &local);
    const std::string utc = vostrel::format_iso8601_utc(t.seconds, f.millis);
    const std::string local_text = vostrel::format_iso8601_local(t);
    if (json) {
        std::printf("{\"input\": %s, \"time_t\": %" PRId32
                    ", \"utc\": %s, \"local\": %s, "
                    "\"time_u\": {\"info\": %" PRIu32 ", \"seconds\": %" PRId32
                    "}, "
                    "\"flags\": %" PRIu32 ", \"goto\": %s, \"dst_hours\": %" PRIu32
                    ", \"zone_hours\": %" PRId32 ", \"millis\": %" PRIu32,
                    JsonString(d.kind).c_str(), t.seconds, JsonString(utc).c_str(),
                    JsonString(local_text).c_str(), t.info, t.seconds, f.flags,
                    (f.flags & vostrel::InfoWord::kGotoFlag) ? "true" : "false", f.dst_hours,
                    f.zone_hours, f.millis);
        if (d.big) std::printf(", \"bigtime\": %" PRIu64, *d.big);
        std::printf("}\n");
        return;
    }
    std::printf("input       %s\n", d.kind.c_str());
    if (d.big) std::printf("bigtime     0x%016" PRIX64 " (%" PRIu64 ")\n", *d.big, *d.big);
    std::printf("time_t      %" PRId32 "\n", t.seconds);
    std::printf("utc         %s\n", utc.c_str());
    std::printf("local       %s (zone %+d h, dst %u h; tm_isdst %d, tm_wday %d, tm_yday %d)\n",
                local_text.c_str(), f.zone_hours, f.dst_hours, local.tm_isdst, local.tm_wday,
                local.tm_yday);
    std::printf("time_u      info %s  seconds %" PRId32 "\n", Hex32(t.info).c_str(), t.seconds);
    std::printf("info        flags 0x%02" PRIX32 "%s  dst_hours %" PRIu32 "  zone_hours %+" PRId32
                "  millis %" PRIu32 "\n",
                f.flags, (f.flags & vostrel::InfoWord::kGotoFlag) ? " (goto)" : "", f.dst_hours,
                f.zone_hours, f.millis);
}

Decoded DecodeTime(const std::vector<std::string>& values, const std::string& as) {
    // Guessed: two words are a time_u; one value is a time_t when it fits one, else a bigtime.
    std::string kind = as;
    if (kind.empty()) {
        kind = values.size() == 2 ? "time_u" : "time_t";
        if (values.size() == 1 && values[0][0] != '-' &&
            static_cast<std::uint64_t>(ParseNumber(values[0], "value", 0, UINT64_MAX)) > INT32_MAX)
            kind = "bigtime";
    }
    const std::size_t expected = kind == "time_u" ? 2 : 1;
    if (values.size() != expected)
        throw Error("a " + kind + " takes " + std::to_string(expected) + " value" +
                    (expected == 1 ? "" : "s: INFO SECONDS"));
    Decoded d;
    d.kind = kind;
    if (kind == "time_t") {
        const auto s =
            static_cast<std::int32_t>(ParseNumber(values[0], "time_t", INT32_MIN, INT32_MAX));
        time_t_to_time_u(s, &d.record);
    } else if (kind == "time_u") {
        d.record.info = ParseWord(values[0], "time_u info word");
        d.record.seconds = static_cast<std::int32_t>(
            ParseNumber(values[1], "time_u seconds", INT32_MIN, UINT32_MAX));
    } else {
        d.big = static_cast<std::uint64_t>(ParseNumber(values[0], "bigtime", 0, UINT64_MAX));
        bigtime_to_time_u(*d.big, &d.record);
    }
    return d;
}

int Run(int argc, char** argv) {
    CLI::App app{"Computes and decodes VostrelLib's password strings, digests and times.",
                 "vostrel"};
    app.set_version_flag("--version", std::string("vostrel ") + VOSTREL_VERSION);
    app.require_subcommand(1);
    app.allow_windows_style_options(false);  // /path/to/file is a file name, not an option
    bool json = false;
    app.add_flag("--json", json, "Print the result as JSON, for scripts");

    // login
    Credentials login;
    std::string challenge;
    CLI::App* login_cmd = app.add_subcommand("login", "The answer to a login challenge");
    login.Add(*login_cmd);
    login_cmd->add_option("--challenge", challenge, "The challenge number (decimal or 0x-hex)")
        ->required()
        ->type_name("C");

    // change
    Credentials change;
    CLI::App* change_cmd = app.add_subcommand("change", "The password-change string");
    change.Add(*change_cmd);

    // verify
    Credentials verify;
    std::string verify_challenge, answer;
    CLI::App* verify_cmd = app.add_subcommand(
        "verify", "Check a client's login answer (exit 0 on a match, 1 on a mismatch)");
    verify.Add(*verify_cmd);
    verify_cmd->add_option("--challenge", verify_challenge, "The challenge number")
        ->required()
        ->type_name("C");
    verify_cmd->add_option("--answer", answer, "The client's answer, 32 hexadecimal characters")
        ->required()
        ->type_name("A");

    // digest
    std::string digest_key;
    std::vector<std::string> files;
    CLI::App* digest_cmd = app.add_subcommand(
        "digest", "The keyed digest of each FILE (or of standard input), as md5sum prints it");
    digest_cmd->add_option("--key", digest_key, "The key: exactly 12 hexadecimal digits")
        ->type_name("HEX12");
    digest_cmd->add_option("FILE", files, "Files to digest; - or none for standard input");

    // time
    std::vector<std::string> values;
    std::string as;
    CLI::App* time_cmd = app.add_subcommand(
        "time", "Decode a time_t, a time_u (INFO SECONDS) or a bigtime, decimal or 0x-hex");
    time_cmd->add_option("VALUE", values, "One value (time_t or bigtime) or two (a time_u)")
        ->expected(1, 2);
    time_cmd->add_option("--as", as, "Read the values as this kind (default: guessed)")
        ->check(CLI::IsMember({"time_t", "time_u", "bigtime"}));
    std::string goto_text;
    CLI::App* goto_cmd =
        time_cmd->add_subcommand("goto", "The time_u words of a goto time for a UTC date and time");
    goto_cmd->add_option("DATETIME", goto_text, "YYYY-MM-DDTHH:MM:SS, UTC")->required();
    time_cmd->require_subcommand(0, 1);

    // swap
    std::string bits, swap_value;
    CLI::App* swap_cmd =
        app.add_subcommand("swap", "Reverse the bytes of a 16-, 32- or 64-bit value");
    swap_cmd->add_option("BITS", bits, "16, 32 or 64")
        ->required()
        ->check(CLI::IsMember({"16", "32", "64"}));
    swap_cmd->add_option("VALUE", swap_value, "The value, decimal or 0x-hex")->required();

    // Options of the whole tool (--json) may follow the command too.
    for (CLI::App* command : app.get_subcommands({})) {
        command->fallthrough();
        for (CLI::App* inner : command->get_subcommands({})) inner->fallthrough();
    }

    if (argc == 1) {  // no command: what there is to run
        std::fputs(app.help().c_str(), stderr);
        return kUsageError;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        if (app.get_subcommands().empty()) {
            for (int i = 1; i < argc; ++i) {
                if (argv[i][0] == '-') continue;
                std::fprintf(stderr,
                             "vostrel: unknown command \"%s\": expected login, change, verify, "
                             "digest, time or swap (see --help)\n",
                             argv[i]);
                return kUsageError;
            }
        }
        std::fprintf(stderr, "vostrel: %s (see --help)\n", e.what());
        return kUsageError;
    }

    if (login_cmd->parsed() || change_cmd->parsed()) {
        const bool is_login = login_cmd->parsed();
        const Credentials& c = is_login ? login : change;
        const std::optional<vostrel::Key> key = ParseKey(c.key);
        const auto version = static_cast<std::int32_t>(ParseWord(c.version, "version"));
        const std::uint32_t number = is_login ? ParseWord(challenge, "challenge") : 0;
        std::string password = c.password.Read();
        std::vector<char> name_buffer = Writable(c.name), password_buffer = Writable(password);
        const std::string key_text = key ? key->text() : std::string();
        const char* key_arg = key ? key_text.c_str() : nullptr;
        const std::string result =
            is_login ? TakeString(EncryptPasswordString(name_buffer.data(), password_buffer.data(),
                                                        static_cast<std::int32_t>(number), key_arg,
                                                        version))
                     : TakeString(EncryptPasswordChangeString(
                           name_buffer.data(), password_buffer.data(), key_arg, version));
        std::fill(password.begin(), password.end(), '\0');
        std::fill(password_buffer.begin(), password_buffer.end(), '\0');
        PrintOne(json, is_login ? "answer" : "change", result);
        return 0;
    }

    if (verify_cmd->parsed()) {
        const std::optional<vostrel::Key> key = ParseKey(verify.key);
        const auto version = static_cast<std::int32_t>(ParseWord(verify.version, "version"));
        const std::uint32_t number = ParseWord(verify_challenge, "challenge");
        if (answer.size() != 32)
            throw Error("bad answer \"" + answer + "\": expected 32 hexadecimal characters");
        std::string password = verify.password.Read();
        const bool match =
            vostrel::verify_login_answer(verify.name, password, number, key, version, answer);
        std::fill(password.begin(), password.end(), '\0');
        if (json)
            std::printf("{\"match\": %s}\n", match ? "true" : "false");
        else
            std::printf("%s\n", match ? "match" : "mismatch");
        return match ? 0 : 1;
    }

    if (digest_cmd->parsed()) {
        const std::optional<vostrel::Key> key = ParseKey(digest_key);
        if (files.empty()) files.push_back("-");
        for (const std::string& name : files) {
            std::string digest;
            if (name == "-") {
                vostrel::tool::SetStdinBinary();
                digest = DigestStream(stdin, key, name).str();
            } else {
                std::FILE* f = std::fopen(name.c_str(), "rb");
                if (f == nullptr)
                    throw Error("cannot open \"" + name + "\": " + std::strerror(errno));
                try {
                    digest = DigestStream(f, key, name).str();
                } catch (...) {
                    std::fclose(f);
                    throw;
                }
                std::fclose(f);
            }
            if (json)
                std::printf("{\"file\": %s, \"digest\": %s}\n", JsonString(name).c_str(),
                            JsonString(digest).c_str());
            else
                std::printf("%s\n", Md5sumLine(digest, name).c_str());
        }
        return 0;
    }

    if (goto_cmd->parsed()) {
        const vostrel::CivilTime t = vostrel::parse_iso8601(goto_text);
        std::uint32_t info = 0;
        std::int32_t seconds = 0;
        GetSwappedGotoTime(&info, &seconds, t.hour, t.minute, t.second, t.day, t.month,
                           t.year - 2000);
        if (json)
            std::printf("{\"info\": %" PRIu32 ", \"seconds\": %" PRId32 "}\n", info, seconds);
        else
            std::printf("info %s  seconds %" PRId32 "\n", Hex32(info).c_str(), seconds);
        return 0;
    }

    if (time_cmd->parsed()) {
        if (values.empty()) throw Error("time needs a value to decode, or goto DATETIME");
        PrintTime(DecodeTime(values, as), json);
        return 0;
    }

    if (swap_cmd->parsed()) {
        char text[40];
        if (bits == "16") {
            const auto v =
                static_cast<std::uint16_t>(ParseNumber(swap_value, "value", INT16_MIN, UINT16_MAX));
            std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(ShortSwap(v)));
        } else if (bits == "32") {
            const std::uint32_t v = ParseWord(swap_value, "value");
            std::snprintf(text, sizeof text, "0x%08" PRIX32, LongSwap(v));
        } else {
            const auto v =
                static_cast<std::uint64_t>(ParseNumber(swap_value, "value", INT64_MIN, UINT64_MAX));
            std::snprintf(text, sizeof text, "0x%016" PRIX64, LongLongSwap(v));
        }
        PrintOne(json, "swapped", text);
        return 0;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const Error& e) {
        std::fprintf(stderr, "vostrel: %s\n", e.what());
        return kUsageError;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vostrel: %s\n", e.what());
        return kUsageError;
    }
}
