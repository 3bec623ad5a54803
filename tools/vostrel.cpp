// vostrel: computes and decodes VostrelLib's values from the command line.
//
// The password strings and the time conversions go through the library's own C functions (the
// DLL on Windows), so the tool shows exactly what a client computes; the digest of files, the
// strict key parse, the constant-time check and the ISO 8601 texts come from the C++ API over
// the same core.
//
// Secrets (the password and the key) are read into fixed buffers of their own, never longer
// than a line of kMaxPasswordBytes, and wiped when the command ends. No message names them.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "VostrelLib.h"
#include "numbers.h"
#include "system.h"
#include "text.h"
#include "time/iso8601.h"
#include "vostrel/vostrel.hpp"

#ifndef VOSTREL_VERSION
// Used when the build defines no version; --version then prints "vostrel unknown".
#define VOSTREL_VERSION "unknown"
#endif

namespace {

using vostrel::Error;
namespace tool = vostrel::tool;

// Also the status of digest when a file could not be opened or read.
constexpr int kMismatch = 1;
// Also returned for a failed write to standard output and for each exception that main catches.
constexpr int kUsageError = 2;
constexpr std::size_t kMaxPasswordBytes = 4096;
// Well above the 12 digits of a key, so a key that is a little too long still reaches Key::parse
// and is judged there; only a longer line is refused by its length.
constexpr std::size_t kMaxKeyLine = 64;

using PasswordText = tool::Secret<kMaxPasswordBytes>;
// A code page may take more bytes than UTF-8 for a character (GB18030 takes four for some that
// UTF-8 writes in two), never more than twice as many.
using ClientPassword = tool::Secret<2 * kMaxPasswordBytes>;

// Adds the quotes and escapes nothing, so it suits messages for people. Text for JSON goes through
// JsonString.
std::string Quoted(const std::string& text) {
    return '"' + text + '"';
}

// ---- numbers --------------------------------------------------------------------------------

using tool::Number;
using tool::ParseNumber;
using tool::ParseWord;
using tool::ReadNumber;

// Pads to eight digits, so 0x1F gives 0x0000001F. With the prefix and the terminator that is 11 of
// the 16 bytes.
std::string Hex32(std::uint32_t v) {
    char text[16];
    static_cast<void>(std::snprintf(text, sizeof text, "0x%08" PRIX32, v));
    return text;
}

// ---- secrets --------------------------------------------------------------------------------

// --key's value, taken off the command line before the parser sees it: the parser and every
// copy of the arguments get a placeholder, the text is wiped from argv (which other users see as
// /proc/<pid>/cmdline), and the one copy is this fixed buffer, wiped once the key is parsed.
tool::Secret<kMaxPasswordBytes> g_key_argument;
// Not empty, so the parser still counts --key as given with a value. KeySource::read relies on
// that count and then takes the real text from g_key_argument.
constexpr std::string_view kKeyPlaceholder = "(key)";

// Must run before Run, which copies the arguments again for the parser. For "--key V" the value is
// the whole next argument; for "--key=V" it starts after six characters of the same one. The index
// into args is used for argv as well, so the two must number the arguments alike.
void TakeKeyArguments(std::vector<std::string>& args, int argc, char** argv) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::size_t index = i, offset = 0;
        // What follows "--" is positional, so a file that happens to be named --key is left as it
        // is.
        if (args[i] == "--") break;
        // A "--key" that ends the command line has no value to take. It falls through to the
        // continue below, and the parser reports the missing value.
        if (args[i] == "--key" && i + 1 < args.size()) {
            index = ++i;
        } else if (args[i].rfind("--key=", 0) == 0) {
            offset = 6;
        } else {
            continue;
        }
        std::string& value = args[index];
        // Cut to the buffer's capacity. A text that long is far beyond 12 digits, so the part that
        // is kept is still refused as a key.
        const std::size_t n = std::min(value.size() - offset, kMaxPasswordBytes);
        std::memcpy(g_key_argument.data(), value.data() + offset, n);
        g_key_argument.resize(n);
        // Wiped before the replacement, since a shorter text written over a longer one would leave
        // the tail of the key in the string's storage. "--key=" followed by 12 digits ends up as
        // "--key=(key)".
        vostrel::common::SecureWipe(value.data() + offset, value.size() - offset);
        value.replace(offset, std::string::npos, kKeyPlaceholder);
        tool::WipeArgument(argc, argv, index, offset);
    }
}

// A key in use, wiped when it goes.
struct KeyInUse {
    // Empty means that no key option was given, which the commands pass on as "no key".
    std::optional<vostrel::Key> key;
    KeyInUse() = default;
    // A copy would put the key in one more place in memory.
    KeyInUse(const KeyInUse&) = delete;
    KeyInUse& operator=(const KeyInUse&) = delete;
    ~KeyInUse() {
        // Runs before the member itself is destroyed, so the object is still there to be
        // overwritten.
        if (key) vostrel::common::SecureWipe(&*key, sizeof *key);
    }
};

// --key, --key-file or --key-env. A key option always needs a key: an empty text is an error,
// never "no key".
struct KeySource {
    // text receives only the placeholder; it exists because the parser needs somewhere to store
    // the option's value.
    std::string text, file, variable;
    // Null until add has run. read and reads_stdin use these pointers without a test, so add must
    // come first.
    CLI::Option* text_option = nullptr;
    CLI::Option* file_option = nullptr;
    CLI::Option* variable_option = nullptr;

    void add(CLI::App& command) {
        text_option = command
                          .add_option("--key", text,
                                      "The key: exactly 12 hexadecimal digits, either case. The "
                                      "command line is visible to other users: prefer --key-file "
                                      "or --key-env")
                          ->type_name("HEX12");
        file_option =
            command
                .add_option("--key-file", file,
                            "Read the key from the first line of FILE (- for standard input)")
                ->type_name("FILE");
        variable_option =
            command.add_option("--key-env", variable, "Read the key from environment variable VAR")
                ->type_name("VAR");
    }

    // Lets a command refuse, before anything is read, a key and another input that would share
    // standard input.
    bool reads_stdin() const { return file_option->count() > 0 && file == "-"; }

    // Leaves out empty when no key option was given. Otherwise it either sets a key or throws, so
    // a key that was asked for but cannot be had does not turn into an unkeyed result.
    void read(KeyInUse& out) {
        const std::size_t given =
            text_option->count() + file_option->count() + variable_option->count();
        if (given == 0) return;
        // Without this test the order of the branches below would silently decide which key wins.
        if (given > 1) throw Error("give the key once: --key, --key-file or --key-env");
        if (text_option->count() > 0) {
            // Parsed once; the text goes, parsed or refused.
            struct WipeAfter {
                // A destructor rather than a call after the parse, so the wipe also happens when
                // the parse leaves by an exception.
                ~WipeAfter() { g_key_argument.wipe(); }
            } wipe_after;
            out.key = vostrel::Key::parse(g_key_argument.view());
            return;
        }
        if (variable_option->count() > 0) {
            const char* value = std::getenv(variable.c_str());
            // Unset is told apart from set but empty: an empty value goes on to Key::parse, which
            // has to judge it as a key.
            if (value == nullptr)
                throw Error("key: environment variable " + variable + " is not set");
            out.key = vostrel::Key::parse(value);
            return;
        }
        tool::Secret<kMaxKeyLine> line;
        std::FILE* f = stdin;
        if (file == "-") {
            tool::SetStdinBinary();
        } else if ((f = tool::OpenFile(file, "rb")) == nullptr) {
            throw Error("cannot open key file " + Quoted(file) + ": " + std::strerror(errno));
        }
        const tool::LineRead read = tool::ReadLine(f, line);
        // Closed before the result is judged, because the tests below throw. Standard input was
        // not opened here and stays open.
        if (f != stdin) static_cast<void>(std::fclose(f));
        const std::string where = file == "-" ? "standard input" : Quoted(file);
        if (read == tool::LineRead::kNothing) throw Error("key: " + where + " is empty");
        if (read == tool::LineRead::kTooLong) {
            // Names the place and the limit but not the text, which may be a mistyped key.
            throw Error("key: the first line of " + where + " is longer than " +
                        std::to_string(kMaxKeyLine) +
                        " bytes, expected exactly 12 hexadecimal digits");
        }
        out.key = vostrel::Key::parse(line.view());
    }
};

// --password-stdin, --password-file, or a prompt on a terminal.
struct PasswordSource {
    bool from_stdin = false;
    std::string file;
    CLI::Option* stdin_option = nullptr;
    CLI::Option* file_option = nullptr;

    void add(CLI::App& command) {
        stdin_option = command.add_flag(
            "--password-stdin", from_stdin,
            "Read the password from the first line of standard input (without echo on a "
            "terminal)");
        file_option = command
                          .add_option("--password-file", file,
                                      "Read the password from the first line of FILE (- for "
                                      "standard input)")
                          ->type_name("FILE");
    }

    // True without any option too: when --password-file is absent, the password can only come from
    // standard input, typed or piped. This is why "--key-file -" needs a --password-file that
    // names a real file.
    bool reads_stdin() const { return file_option->count() == 0 || file == "-"; }

    // Refuses "--password-stdin --password-file -" as well, although both name the same stream.
    void check() const {
        if (stdin_option->count() > 0 && file_option->count() > 0)
            throw Error("give one source of the password: --password-stdin or --password-file");
    }

    // Tries a named file first, then a prompt if standard input is a terminal, then piped input if
    // an option asked for it. Piped input without an option is an error, so a script does not have
    // its data taken for a password by accident.
    void read(PasswordText& out) const {
        // A read that gave no line: nothing there, or a line past the limit.
        const auto require = [](tool::LineRead read, const std::string& empty,
                                const std::string& where) {
            if (read == tool::LineRead::kNothing) throw Error(empty);
            if (read == tool::LineRead::kTooLong) {
                throw Error("password longer than " + std::to_string(kMaxPasswordBytes) + " bytes" +
                            where);
            }
        };
        if (file_option->count() > 0 && file != "-") {
            std::FILE* f = tool::OpenFile(file, "rb");
            if (f == nullptr) {
                throw Error("cannot open password file " + Quoted(file) + ": " +
                            std::strerror(errno));
            }
            const tool::LineRead read = tool::ReadLine(f, out);
            // Closed before require, which throws when no line was read.
            static_cast<void>(std::fclose(f));
            require(read, "password file " + Quoted(file) + " is empty", " in " + Quoted(file));
        } else if (tool::StdinIsTerminal()) {
            // On a terminal the options make no difference: --password-stdin and "--password-file
            // -" prompt here as well.
            require(tool::ReadSecretFromTerminal("Password: ", out), "no password entered", "");
        } else if (from_stdin || file_option->count() > 0) {
            tool::SetStdinBinary();
            require(tool::ReadLine(stdin, out), "no password on standard input",
                    " on standard input");
        } else {
            throw Error(
                "no password: give --password-stdin or --password-file FILE, or run on a "
                "terminal to be prompted");
        }
        // The library's C functions get the password as a plain pointer, so a zero byte would end
        // it early: "ab", a zero and "cd" would be digested as "ab". memchr searches the full
        // size, where a string function would stop at that same byte.
        if (std::memchr(out.c_str(), '\0', out.size()) != nullptr)
            throw Error("the password holds a zero byte, which no client can send");
    }
};

// ---- the credentials of login, change and verify ---------------------------------------------

struct Credentials {
    // The default version is one above 0x104000, so unless --version says otherwise the joined
    // form is used and --name is required.
    std::string name, version_text = "0x104001", encoding_name = "utf-8";
    CLI::Option* name_option = nullptr;
    PasswordSource password;
    KeySource key;

    // The parser keeps references to these fields and fills them during app.parse, so the object
    // must stay in place and outlive the parse. Each command has a Credentials of its own.
    void add(CLI::App& command) {
        name_option = command
                          .add_option("--name", name,
                                      "The user name; needed when the version is above 0x104000, "
                                      "unused at or below it")
                          ->type_name("NAME");
        password.add(command);
        key.add(command);
        command
            .add_option("--version", version_text,
                        "The client's version number; above 0x104000 the name and password are "
                        "upper-cased and joined, else the password alone is digested (default "
                        "0x104001)")
            ->type_name("V");
        command
            .add_option("--encoding", encoding_name,
                        "The bytes digested for the name and password: utf-8 (the default: "
                        "the text as given), or a code page such as cp1252, cp1251, cp437 or "
                        "iso-8859-2 to compute what a client under that code page sends")
            ->type_name("ENC");
    }

    // Everything that can be checked before the password is read.
    struct Checked {
        // Carries the parsed options on to ClientTexts and the library calls, so the texts are
        // interpreted once and in one place.
        std::int32_t version = 0;
        bool joined = false;
        tool::Encoding encoding;
    };
    Checked check() const {
        Checked c;
        // The word is taken as signed, and so is the comparison below: 0xFFFFFFFF is version -1,
        // which is not above 0x104000 and selects the password-only form.
        c.version = static_cast<std::int32_t>(ParseWord(version_text, "version"));
        c.joined = c.version > vostrel::kJoinedFormAbove;
        const std::optional<tool::Encoding> encoding = tool::FindEncoding(encoding_name);
        if (!encoding) {
            throw Error("encoding " + Quoted(encoding_name) +
                        " is not known here: expected utf-8, cpN, windows-N, iso-8859-N or latin1");
        }
        c.encoding = *encoding;
        // Asks whether the option was given, not whether the name has any characters.
        if (c.joined && name_option->count() == 0) {
            throw Error(
                "--name is needed: above version 0x104000 the name is part of the "
                "digested text");
        }
        password.check();
        // Both would want the first line of the same stream.
        if (password.reads_stdin() && key.reads_stdin())
            throw Error("the key and the password cannot both come from standard input");
        return c;
    }
};

// Writes text (the name or the password) in the encoding. Error names the field and the place,
// never the text.
std::size_t EncodeText(const char* field, std::string_view text, const tool::Encoding& encoding,
                       char* out, std::size_t capacity) {
    // For utf-8 the bytes are not checked here and go to the encoder as given. A code page needs
    // characters, so the text must first be well-formed. The place counts from 1: with two good
    // bytes before the bad one, Utf8Prefix gives 2 and the message says byte 3.
    if (!encoding.utf8() && !tool::IsUtf8(text)) {
        throw Error(std::string(field) + ": byte " + std::to_string(tool::Utf8Prefix(text) + 1) +
                    " is not UTF-8, so the text cannot be written in " + encoding.name);
    }
    // Tells the two failures apart. Still 0 after a failed Encode, it means the output did not
    // fit; otherwise it is the place of the character that the code page lacks.
    std::size_t bad = 0;
    const std::optional<std::size_t> n = tool::Encode(text, encoding, out, capacity, bad);
    if (n) return *n;
    if (bad == 0) {
        throw Error(std::string(field) + " longer than " + std::to_string(capacity) + " bytes in " +
                    encoding.name);
    }
    throw Error(std::string(field) + ": character " + std::to_string(bad) +
                " cannot be written in " + encoding.name);
}

// The name and the password as a client sends them, in buffers the exports may upper-case.
struct ClientTexts {
    // Holds the encoded name and a closing zero, so it has at least one element once the
    // constructor is done. name_view and the pointer passed to the library both depend on that.
    std::vector<char> name;
    ClientPassword password;

    ClientTexts(const Credentials& c, const Credentials::Checked& checked,
                const PasswordText& typed) {
        // In the password-only form the name is replaced by an empty text, so a name that the code
        // page cannot write does not stop a command that would not use it.
        const std::string_view name_text = checked.joined ? std::string_view(c.name) : "";
        // Room for twice the bytes and a terminator: a 5-byte name gets 11 bytes, of which 10 are
        // offered to the encoder. The vector is then cut to what was written and the zero is put
        // back.
        name.assign(2 * name_text.size() + 1, '\0');
        name.resize(EncodeText("name", name_text, checked.encoding, name.data(), name.size() - 1));
        name.push_back('\0');
        // Encoded straight into the fixed buffer, whose length is set afterwards, so no temporary
        // string here holds the password.
        password.resize(EncodeText("password", typed.view(), checked.encoding, password.data(),
                                   ClientPassword::capacity()));
    }
    // Leaves out the closing zero, which is not part of the name.
    std::string_view name_view() const { return {name.data(), name.size() - 1}; }
};

// The result of one of the two exports, as text; frees the string.
vostrel::DigestText TakeString(BSTR result) {
    // Takes ownership of result. A null is an error here, so callers can count on having a text.
    if (result == nullptr) throw Error("the library returned no string (out of memory?)");
    vostrel::DigestText text;
    // The length is asked for in bytes because the string carries narrow characters, not UTF-16.
    // The smaller of the two sizes keeps the copy inside the fixed array.
    const std::size_t n = std::min<std::size_t>(SysStringByteLen(result), text.chars.size());
    std::copy_n(reinterpret_cast<const char*>(result), n, text.chars.begin());
    // Wiped before it is freed, since the memory could otherwise be handed out again with the
    // digest still in it.
    vostrel::common::SecureWipe(result, n);
    SysFreeString(result);
    return text;
}

// field appears only in the JSON form. The plain form is the bare value on a line, easy for a
// script to take.
void PrintOne(bool json, const char* field, std::string_view value) {
    // printf needs a terminated string, which a view does not promise.
    const std::string text(value);
    if (json) {
        std::printf("{%s: %s}\n", tool::JsonString(field).c_str(), tool::JsonString(text).c_str());
    } else {
        std::printf("%s\n", text.c_str());
    }
}

// A client's answer: 32 lower-case hexadecimal characters, as clients send it.
void CheckAnswer(const std::string& answer) {
    // The length is judged first, so the loop below reports characters of an answer that at least
    // has the right size.
    if (answer.size() != 32) {
        throw Error("answer: " + std::to_string(answer.size()) +
                    " characters, expected 32 lower-case hexadecimal characters");
    }
    for (std::size_t i = 0; i < answer.size(); ++i) {
        const char c = answer[i];
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) continue;
        // Upper case gets a message of its own because such an answer looks right at a glance: an
        // A at index 4 is reported as "character 5 is upper-case", while a G there is "not
        // hexadecimal".
        const bool upper = c >= 'A' && c <= 'F';
        throw Error("answer: character " + std::to_string(i + 1) +
                    (upper ? " is upper-case; a client's answer is lower-case hexadecimal"
                           : " is not hexadecimal, expected 32 lower-case hexadecimal characters"));
    }
}

// ---- digest ---------------------------------------------------------------------------------

// The digest of a stream; nullopt after a read error, which errno describes.
std::optional<vostrel::DigestText> DigestStream(std::FILE* f,
                                                const std::optional<vostrel::Key>& key) {
    // A new digester for each stream, fed in pieces of up to 65536 bytes, so the size of a file
    // does not matter to memory.
    vostrel::Digester digester(key);
    std::vector<char> buffer(1 << 16);
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) != 0)
        digester.update({buffer.data(), n});
    // fread returns 0 at the end of the data and after an error alike. Without this test a file
    // that was read in part would get a digest that looks valid.
    if (std::ferror(f)) return std::nullopt;
    return digester.finish();
}

// ---- time -----------------------------------------------------------------------------------

struct Decoded {
    std::string kind;
    time_u record{};
    // Set only for a bigtime input; PrintTime leaves out its bigtime field when this is empty.
    std::optional<std::uint64_t> big;
    std::vector<std::string> notes;
};

// RFC 3339 writes offsets from -23:59 to +23:59; a record's reach 34 hours.
bool OffsetWritable(const vostrel::InfoWord& f) {
    return vostrel::time::iso8601_offset_writable(f.offset_hours());
}

// Derives the times and fields of both output forms from the one record, so the JSON and the plain
// text agree. Only the input's kind, the bigtime and the notes come from DecodeTime.
void PrintTime(const Decoded& d, bool json) {
    const vostrel::TimeU t{d.record.info, d.record.seconds};
    const vostrel::InfoWord f = t.fields();
    struct tm local;
    // Used by the plain form only, for its three tm_ values.
    time_u_to_struct_tm(d.record, &local);
    // Millis above 999 have no ISO 8601 text: the times are then given to the whole second.
    const bool millis_ok = f.millis <= vostrel::InfoWord::kMaxMillis;
    const std::string utc = vostrel::format_iso8601_utc(
        t.seconds, millis_ok ? std::optional<std::uint32_t>(f.millis) : std::nullopt);
    // Stays the UTC text when the offset cannot be written; DecodeTime adds a note that says so.
    std::string local_text = utc;
    if (OffsetWritable(f)) {
        // The formatter takes the millis from the info word, so a word with millis 1005 is packed
        // again with 0 and its other fields unchanged.
        local_text = vostrel::format_iso8601_local(
            millis_ok
                ? t
                : vostrel::TimeU{vostrel::InfoWord{f.flags, f.dst_hours, f.zone_hours, 0}.pack(),
                                 t.seconds});
        // The search relies on the millis having just been set to 0, which makes the fraction read
        // .000.
        if (!millis_ok) local_text.erase(local_text.find(".000"), 4);
    }
    if (json) {
        // The object is left open after millis: bigtime follows only if there is one, then the
        // notes, as an empty array if there are none.
        std::printf("{\"input\": %s, \"time_t\": %" PRId32
                    ", \"utc\": %s, \"local\": %s, "
                    "\"time_u\": {\"info\": %" PRIu32 ", \"seconds\": %" PRId32
                    "}, "
                    "\"flags\": %" PRIu32 ", \"goto\": %s, \"dst_hours\": %" PRIu32
                    ", \"zone_hours\": %" PRId32 ", \"millis\": %" PRIu32,
                    tool::JsonString(d.kind).c_str(), t.seconds, tool::JsonString(utc).c_str(),
                    tool::JsonString(local_text).c_str(), t.info, t.seconds, f.flags,
                    (f.flags & vostrel::InfoWord::kGotoFlag) ? "true" : "false", f.dst_hours,
                    f.zone_hours, f.millis);
        if (d.big) std::printf(", \"bigtime\": %" PRIu64, *d.big);
        std::printf(", \"notes\": [");
        for (std::size_t i = 0; i < d.notes.size(); ++i)
            std::printf("%s%s", i == 0 ? "" : ", ", tool::JsonString(d.notes[i]).c_str());
        std::printf("]}\n");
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
    for (const std::string& note : d.notes) std::printf("note        %s\n", note.c_str());
}

// Settles the kind, then the number of values, then their ranges. values must hold at least one
// text. The conversions may wrap, and each wrap is recorded as a note instead of an error.
Decoded DecodeTime(const std::vector<std::string>& values, const std::string& as) {
    std::string kind = as;
    if (!kind.empty() && kind != "time_t" && kind != "time_u" && kind != "bigtime")
        throw Error("--as " + Quoted(kind) + ": expected time_t, time_u or bigtime");
    if (kind.empty()) {
        // Guessed: two values are a time_u; one is a time_t when it fits one, else a bigtime.
        kind = "time_u";
        if (values.size() == 1) {
            const std::optional<Number> n = ReadNumber(values[0]);
            if (!n) {
                throw Error("time: " + Quoted(values[0]) +
                            " is not a number (decimal, or hex after 0x): expected a time_t, a "
                            "bigtime, or a time_u's INFO SECONDS");
            }
            // 2147483647 is taken as a time_t and 2147483648 as a bigtime. A negative number is
            // always a time_t, so one below -2147483648 is refused by the range check further
            // down.
            kind = !n->negative && n->magnitude > INT32_MAX ? "bigtime" : "time_t";
        }
    }
    // Matters mostly with --as, which can name a kind that does not suit the number of values, as
    // in "--as time_u 5".
    const std::size_t expected = kind == "time_u" ? 2 : 1;
    if (values.size() != expected) {
        throw Error(kind == "time_u" ? "a time_u takes two values, INFO SECONDS"
                                     : "a " + kind + " is one value, not two");
    }
    Decoded d;
    d.kind = kind;
    // Keeps the count before it is narrowed to 32 bits, so that the branches can tell whether
    // anything wrapped.
    std::int64_t whole_seconds = 0;
    if (kind == "time_t") {
        whole_seconds = ParseNumber(values[0], "time_t", INT32_MIN, INT32_MAX);
        time_t_to_time_u(static_cast<std::int32_t>(whole_seconds), &d.record);
    } else if (kind == "time_u") {
        d.record.info = ParseWord(values[0], "time_u info word");
        // The seconds word may be written signed or unsigned: 4294967295 is accepted, stored as -1
        // and explained in a note.
        whole_seconds = ParseNumber(values[1], "time_u seconds", INT32_MIN, UINT32_MAX);
        d.record.seconds = static_cast<std::int32_t>(whole_seconds);
        if (whole_seconds > INT32_MAX) {
            d.notes.push_back("the seconds word " + values[1] + " is the signed count " +
                              std::to_string(d.record.seconds));
        }
    } else {
        d.big = static_cast<std::uint64_t>(ParseNumber(values[0], "bigtime", 0, UINT64_MAX));
        bigtime_to_time_u(*d.big, &d.record);
        // The record holds only the wrapped count, so the full one is worked out again from the
        // bigtime. 4294967301 seconds, for example, are 2^32 + 5 and leave 5 in the record.
        whole_seconds = static_cast<std::int64_t>(vostrel::BigTime{*d.big}.whole_seconds());
        if (whole_seconds > INT32_MAX) {
            d.notes.push_back(
                "the bigtime counts " + std::to_string(whole_seconds) +
                " seconds, beyond a 32-bit time_t: the count wrapped modulo 2^32 to " +
                std::to_string(d.record.seconds));
        }
    }
    // The checks from here on look at the record alone and so apply to all three kinds.
    const vostrel::InfoWord f = vostrel::InfoWord::unpack(d.record.info);
    if (f.millis > vostrel::InfoWord::kMaxMillis) {
        d.notes.push_back(
            "millis " + std::to_string(f.millis) +
            " is out of its range, 0 to 999: the times are given to the whole second");
    }
    // Added in 64 bits so that the sum itself cannot wrap: 2147483000 plus one hour is 2147486600,
    // which is past 2147483647 and gets the note.
    const std::int64_t local =
        static_cast<std::int64_t>(d.record.seconds) + std::int64_t{3600} * f.offset_hours();
    if (local < INT32_MIN || local > INT32_MAX)
        d.notes.push_back("the local time is beyond a 32-bit time_t: it wrapped modulo 2^32");
    // The same test as in PrintTime, where it selects the UTC text. The two must stay in step, or
    // the note and the output would disagree.
    if (!OffsetWritable(f)) {
        d.notes.push_back("the offset " + std::to_string(f.offset_hours()) +
                          " hours has no ISO 8601 text: the local time is given in UTC");
    }
    return d;
}

// ---- the command line -----------------------------------------------------------------------

// The first argument that CLI11 left over, in the order of the command line.
std::optional<std::string> FirstLeftOver(const CLI::App& app,
                                         const std::vector<std::string>& args) {
    // true includes what the subcommands left over. The list is grouped by command, which is why
    // the search below goes through args instead.
    const std::vector<std::string> left = app.remaining(true);
    // The arguments after the program's name.
    for (const std::string& arg : std::vector<std::string>(args.begin() + 1, args.end())) {
        if (std::find(left.begin(), left.end(), arg) != left.end()) return arg;
    }
    // Reached when the parser kept a text that equals no whole argument; something was still left
    // over and must be reported.
    if (!left.empty()) return left.front();
    return std::nullopt;
}

// Declares the command line, parses it, refuses what is left over and then carries out the
// command. Returns the exit status; a usage error is thrown and becomes a message and status 2 in
// main. The variables bound to options live in this frame, because the parser writes to them
// through references.
int Run(const std::vector<std::string>& args) {
    CLI::App app{"Computes and decodes VostrelLib's password strings, digests and times.",
                 "vostrel"};
    // This is the tool's own version, asked for before a command's name. After login, change or
    // verify the same option is the client's version number.
    app.set_version_flag("--version", std::string("vostrel ") + VOSTREL_VERSION);
    app.allow_windows_style_options(false);  // /path/to/file is a file name, not an option
    app.allow_extras();                      // reported below, in the tool's words
    app.footer(
        "Numbers are decimal or hexadecimal after 0x. Exit status: 0 on success, 1 on a mismatch "
        "(verify) or a file that could not be read (digest), 2 on a usage or output error. See "
        "man vostrel.");
    bool json = false;
    const char* json_help = "Print the result as JSON, for scripts";
    app.add_flag("--json", json, json_help);

    const auto command = [&](const char* name, const char* description) {
        CLI::App* c = app.add_subcommand(name, description);
        c->allow_extras();
        // Bound to the same variable as the flag on the app, so --json works before or after the
        // command's name.
        c->add_flag("--json", json, json_help);
        return c;
    };

    // login
    Credentials login;
    // Numbers are bound as text and parsed later by the tool's own functions, so the commands
    // share one set of rules for hexadecimal, signs and messages.
    std::string challenge;
    CLI::App* login_cmd = command("login", "Print the answer to a login challenge");
    login.add(*login_cmd);
    login_cmd
        ->add_option("--challenge", challenge,
                     "The challenge: a 32-bit number, 0 to 4294967295 (or -2147483648 to -1), "
                     "decimal or hex after 0x")
        ->type_name("C");

    // change
    Credentials change;
    CLI::App* change_cmd = command("change", "Print the password-change string");
    change.add(*change_cmd);

    // verify
    Credentials verify;
    std::string verify_challenge, answer;
    CLI::App* verify_cmd =
        command("verify",
                "Check a client's login answer in constant time: exit 0 and print match, or exit "
                "1 and print mismatch");
    verify.add(*verify_cmd);
    verify_cmd->add_option("--challenge", verify_challenge, "The challenge, as for login")
        ->type_name("C");
    verify_cmd
        ->add_option("--answer", answer,
                     "The client's answer: 32 hexadecimal characters in lower case, as clients "
                     "send it")
        ->type_name("A");

    // digest
    KeySource digest_key;
    std::vector<std::string> files;
    CLI::App* digest_cmd = command(
        "digest",
        "Print the keyed digest of each FILE (or of standard input) as md5sum does; without a "
        "key it equals md5sum's");
    digest_key.add(*digest_cmd);
    digest_cmd->add_option("FILE", files, "Files to digest; - or none for standard input")
        ->type_name("");

    // time
    std::string value, seconds_word, as;
    CLI::App* time_cmd =
        command("time",
                "Decode a time_t, a bigtime, or a time_u given as INFO SECONDS, and print every "
                "representation");
    time_cmd
        ->add_option("VALUE", value,
                     "A time_t (it fits 32 signed bits), a bigtime (larger), or a time_u's info "
                     "word when SECONDS follows")
        ->type_name("");
    time_cmd->add_option("SECONDS", seconds_word, "A time_u's seconds word")->type_name("");
    time_cmd
        ->add_option("--as", as, "Read the values as time_t, time_u or bigtime (default: guessed)")
        ->type_name("KIND");
    std::string goto_text;
    CLI::App* goto_cmd = time_cmd->add_subcommand(
        "goto", "Print the time_u words of a goto time for a UTC date and time");
    goto_cmd->allow_extras();
    goto_cmd->add_flag("--json", json, json_help);
    goto_cmd
        ->add_option("DATETIME", goto_text,
                     "YYYY-MM-DDTHH:MM:SS in UTC (a space may stand for the T, a Z may follow)")
        ->type_name("");

    // swap
    std::string bits, swap_value;
    CLI::App* swap_cmd =
        command("swap", "Print a 16-, 32- or 64-bit value with its bytes reversed");
    swap_cmd->add_option("BITS", bits, "16, 32 or 64")->type_name("");
    swap_cmd->add_option("VALUE", swap_value, "The value, decimal or hex after 0x")->type_name("");

    // The program's name is always the first entry, so a size of 1 means nothing was typed after
    // it.
    if (args.size() == 1) {  // no command: what there is to run
        static_cast<void>(std::fputs(app.help().c_str(), stderr));
        return kUsageError;
    }
    // The parser wants pointers to characters it could change, and args is const. The pointers
    // lead into these strings, so storage must not change before the parse is done. A key is
    // already replaced by its placeholder here.
    std::vector<std::string> storage = args;
    std::vector<char*> pointers;
    pointers.reserve(storage.size());
    for (std::string& a : storage) pointers.push_back(a.data());
    // These exceptions all derive from ParseError, so the specific handlers must come before the
    // general one. Help and version are not failures: exit prints the text and gives the status.
    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ArgumentMismatch& e) {
        const std::string what = e.what();
        // Keeps what stands before the first colon, the option's name, and drops the parser's own
        // wording. With no colon the whole text is kept.
        throw Error(what.substr(0, what.find(':')) + " needs a value (see --help)");
    } catch (const CLI::ParseError& e) {
        throw Error(std::string(e.what()) + " (see --help)");
    }

    CLI::App* const commands[] = {login_cmd,  change_cmd, verify_cmd,
                                  digest_cmd, time_cmd,   swap_cmd};
    const CLI::App* chosen = nullptr;
    for (CLI::App* c : commands) {
        // Parsing goto marks time as parsed too, so the inner command is preferred here and gives
        // its name to the errors below.
        if (c->parsed()) chosen = goto_cmd->parsed() ? goto_cmd : c;
    }
    // Looked at before the test for a missing command, so a misspelt command is reported as
    // unknown rather than as absent.
    if (const std::optional<std::string> extra = FirstLeftOver(app, args)) {
        // "-5" is a number and a lone "-" stands for standard input, so neither is called an
        // option; they get the messages for surplus arguments below.
        if (extra->size() > 1 && (*extra)[0] == '-' && !ReadNumber(*extra))
            throw Error("unknown option " + *extra + " (see --help)");
        if (chosen == nullptr) {
            throw Error("unknown command " + Quoted(*extra) +
                        ": expected login, change, verify, digest, time or swap (see --help)");
        }
        if (chosen == time_cmd) {
            throw Error("time takes one value, or two for a time_u: " + Quoted(*extra) +
                        " is one too many");
        }
        throw Error(chosen->get_name() + ": unexpected argument " + Quoted(*extra) +
                    " (see --help)");
    }
    if (chosen == nullptr) {
        throw Error(
            "no command: expected login, change, verify, digest, time or swap (see --help)");
    }

    if (login_cmd->parsed() || change_cmd->parsed()) {
        // login and change differ only in the challenge, the function called and the name of the
        // result, so they share this path.
        const bool is_login = login_cmd->parsed();
        Credentials& c = is_login ? login : change;
        const Credentials::Checked checked = c.check();
        if (is_login && login_cmd->count("--challenge") == 0) throw Error("--challenge is needed");
        // Parsed before any secret is read, so a bad number is refused without a prompt for the
        // password. change has no challenge, and its 0 is not passed on.
        const std::uint32_t number = is_login ? ParseWord(challenge, "challenge") : 0;
        KeyInUse key;
        // Read before the password, so a bad key also ends the command before the user has typed
        // anything.
        c.key.read(key);
        PasswordText password;
        c.password.read(password);
        ClientTexts texts(c, checked, password);
        // The C functions take the key as text, so the parsed key is written out again. key_arg
        // points into this string, which must stay unchanged until the call returns.
        std::string key_text = key.key ? key.key->text() : std::string();
        char* const name = texts.name.data();
        char* const pass = texts.password.data();
        const char* const key_arg = key.key ? key_text.c_str() : nullptr;
        vostrel::DigestText result;
        // key_text is an ordinary string that does not wipe itself. TakeString may throw, so the
        // wipe is needed on both ways out.
        try {
            result = TakeString(
                is_login ? EncryptPasswordString(name, pass, static_cast<std::int32_t>(number),
                                                 key_arg, checked.version)
                         : EncryptPasswordChangeString(name, pass, key_arg, checked.version));
        } catch (...) {
            vostrel::common::SecureWipe(key_text.data(), key_text.size());
            throw;
        }
        vostrel::common::SecureWipe(key_text.data(), key_text.size());
        PrintOne(json, is_login ? "answer" : "change", result.view());
        return 0;
    }

    if (verify_cmd->parsed()) {
        const Credentials::Checked checked = verify.check();
        if (verify_cmd->count("--challenge") == 0) throw Error("--challenge is needed");
        if (verify_cmd->count("--answer") == 0) throw Error("--answer is needed");
        const std::uint32_t number = ParseWord(verify_challenge, "challenge");
        // A malformed answer is a usage error with status 2, not a mismatch with status 1, and it
        // is found before the password is asked for.
        CheckAnswer(answer);
        KeyInUse key;
        verify.key.read(key);
        PasswordText password;
        verify.password.read(password);
        const ClientTexts texts(verify, checked, password);
        // Passes views with explicit lengths and the parsed key, so no text copy of the key is
        // made here as it is for login.
        const bool match = vostrel::verify_login_answer(texts.name_view(), texts.password.view(),
                                                        number, key.key, checked.version, answer);
        if (json) {
            std::printf("{\"match\": %s}\n", match ? "true" : "false");
        } else {
            std::printf("%s\n", match ? "match" : "mismatch");
        }
        // The status carries the result in both output forms, so a script need not read the text.
        return match ? 0 : kMismatch;
    }

    if (digest_cmd->parsed()) {
        // An empty file list means standard input and counts as one use of it. "--key-file -" with
        // no files gives 0 + 1 and is refused; with one named file it gives 0 and is allowed.
        if (digest_key.reads_stdin() &&
            std::count(files.begin(), files.end(), "-") + files.empty() > 0)
            throw Error("the key and the data cannot both come from standard input");
        KeyInUse key;
        digest_key.read(key);
        // Done after the check above, which counts the empty list itself. The output then names
        // the input "-".
        if (files.empty()) files.emplace_back("-");
        // As md5sum: a file that cannot be read is reported and the others are still digested.
        int status = 0;
        for (const std::string& name : files) {
            // Stays empty when the file cannot be opened, so a failed open and a failed read share
            // the report below, each with its reason in errno.
            std::optional<vostrel::DigestText> digest;
            if (name == "-") {
                tool::SetStdinBinary();
                digest = DigestStream(stdin, key.key);
            } else if (std::FILE* f = tool::OpenFile(name, "rb")) {
                digest = DigestStream(f, key.key);
                // fclose may change errno, which must still describe the read error when the
                // message is written.
                const int error = errno;
                static_cast<void>(std::fclose(f));
                errno = error;
            }
            if (!digest) {
                static_cast<void>(
                    std::fprintf(stderr, "vostrel: %s: %s\n", name.c_str(), std::strerror(errno)));
                // Not reset by later files, so one failure decides the status of the whole run.
                status = kMismatch;
                continue;
            }
            if (json) {
                std::printf("{\"file\": %s, ", tool::JsonString(name).c_str());
                if (!tool::IsUtf8(name))
                    std::printf("\"file_hex\": \"%s\", ", tool::HexBytes(name).c_str());
                std::printf("\"digest\": \"%s\"}\n", digest->str().c_str());
            } else {
                std::printf("%s\n", tool::Md5sumLine(digest->view(), name).c_str());
            }
        }
        return status;
    }

    // Must come before the branch for time, whose parsed() is true here as well.
    if (goto_cmd->parsed()) {
        if (goto_text.empty()) throw Error("time goto needs a DATETIME, YYYY-MM-DDTHH:MM:SS");
        const vostrel::CivilTime t = vostrel::parse_iso8601(goto_text);
        std::uint32_t info = 0;
        std::int32_t seconds = 0;
        // The year is passed as a count from 2000, so 2024 becomes 24, and the date goes in as
        // day, month, year.
        GetSwappedGotoTime(&info, &seconds, t.hour, t.minute, t.second, t.day, t.month,
                           t.year - 2000);
        if (json) {
            std::printf("{\"info\": %" PRIu32 ", \"seconds\": %" PRId32 "}\n", info, seconds);
        } else {
            std::printf("info %s  seconds %" PRId32 "\n", Hex32(info).c_str(), seconds);
        }
        return 0;
    }

    if (time_cmd->parsed()) {
        // Not marked as required in the parser, because "time goto" has no VALUE of its own.
        if (time_cmd->count("VALUE") == 0)
            throw Error("time needs a value to decode, or goto DATETIME (see --help)");
        std::vector<std::string> values{value};
        // Decided by whether SECONDS was given, so an empty second argument is still a second
        // value and is judged as one.
        if (time_cmd->count("SECONDS") > 0) values.push_back(seconds_word);
        PrintTime(DecodeTime(values, as), json);
        return 0;
    }

    if (swap_cmd->parsed()) {
        if (swap_cmd->count("BITS") == 0 || swap_cmd->count("VALUE") == 0)
            throw Error("swap needs BITS (16, 32 or 64) and a VALUE");
        // The longest text is 0x, 16 digits and the terminator, 19 bytes.
        char text[40];
        if (bits == "16") {
            // The range covers signed and unsigned notation: -2 and 65534 are both 0xFFFE and give
            // 0xFEFF.
            const auto v = static_cast<std::uint16_t>(
                ParseNumber(swap_value, "16-bit value", INT16_MIN, UINT16_MAX));
            static_cast<void>(
                std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(ShortSwap(v))));
        } else if (bits == "32") {
            const std::uint32_t v = ParseWord(swap_value, "32-bit value");
            // The width is fixed, so zeros in front stay visible: 1 gives 0x01000000, and
            // 0x01000000 gives 0x00000001.
            static_cast<void>(std::snprintf(text, sizeof text, "0x%08" PRIX32, LongSwap(v)));
        } else if (bits == "64") {
            const auto v = static_cast<std::uint64_t>(
                ParseNumber(swap_value, "64-bit value", INT64_MIN, UINT64_MAX));
            static_cast<void>(std::snprintf(text, sizeof text, "0x%016" PRIX64, LongLongSwap(v)));
        } else {
            throw Error("swap: bits " + Quoted(bits) + " is not 16, 32 or 64");
        }
        PrintOne(json, "swapped", text);
        return 0;
    }
    return 0;
}

// Everything written reached its file: a full disk or a closed pipe is an error, as for md5sum.
int Flushed(int status) {
    // Output is buffered, so a full disk may show only at the flush. ferror also catches an
    // earlier printf that failed, since their results are not checked. Either one replaces the
    // command's status, even that of a match.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        static_cast<void>(std::fprintf(stderr, "vostrel: write error: %s\n", std::strerror(errno)));
        return kUsageError;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes first, before the arguments are read, because they may hold the key.
    tool::ProtectProcessMemory();
    try {
        std::vector<std::string> args = tool::Utf8Arguments(argc, argv);
        // Between the two calls on purpose: it needs the decoded arguments, and Run must see only
        // the placeholder.
        TakeKeyArguments(args, argc, argv);
        return Flushed(Run(args));
    } catch (const std::exception& e) {
        static_cast<void>(std::fprintf(stderr, "vostrel: %s\n", e.what()));
        return kUsageError;
    }
}
