// login, change and verify: the password strings of a client, computed by the library's own
// exports (the DLL on Windows), and a client's answer checked in constant time.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "VostrelLib.h"
#include "codepage/code_pages.h"
#include "commands.h"
#include "numbers.h"
#include "output.h"
#include "secrets.h"
#include "vostrel/vostrel.h"

namespace vostrel::tool {
namespace {

using codepage::EncodingNames;

// The encoding the C API numbers 0.
constexpr std::size_t kUtf8 = 0;

// A code page may take more bytes than UTF-8 for a character, never more than twice as many.
using ClientPassword = Secret<2 * kMaxPasswordBytes>;

// A version number as the help and the messages write it.
std::string VersionText(std::int32_t version) {
    char text[16];
    static_cast<void>(
        std::snprintf(text, sizeof text, "0x%" PRIX32, static_cast<std::uint32_t>(version)));
    return text;
}

std::vector<OptionSyntax> CredentialOptions(std::vector<OptionSyntax> first) {
    static const std::string kNameHelp = "The user name; needed when the version is above " +
                                         VersionText(kJoinedFormAbove) + ", unused at or below it";
    first.push_back({"--name", "NAME", kNameHelp});
    for (const OptionSyntax& o : PasswordOptions()) first.push_back(o);
    for (const OptionSyntax& o : KeyOptions()) first.push_back(o);
    static const std::string kVersionHelp =
        "The client's version number, -2147483648 to 0x7FFFFFFF; above " +
        VersionText(kJoinedFormAbove) +
        " the name and password are upper-cased and joined, else the password alone is digested "
        "(default " +
        VersionText(kDefaultVersion) + ")";
    first.push_back({"--version", "V", kVersionHelp});
    static const std::string kEncodingHelp =
        "The bytes digested for the name and password: utf-8 (the default: the text as given), "
        "or a code page, to compute what a client under it sends: " +
        EncodingNames() + "; each code page also as windows-N";
    first.push_back({"--encoding", "ENC", kEncodingHelp});
    return first;
}

constexpr OptionSyntax kChallengeOption = {
    "--challenge", "C",
    "The challenge: a 32-bit number, 0 to 4294967295 (or -2147483648 to -1), decimal or hex "
    "after 0x"};

// What can be checked before any secret is read.
struct Checked {
    std::int32_t version = kDefaultVersion;
    bool joined = true;
    std::size_t encoding = kUtf8;
};

Checked Check(const Parsed& parsed) {
    Checked c;
    if (const std::optional<std::string> v = parsed.value("--version")) {
        // The export takes a signed word: a value above 0x7FFFFFFF would wrap to a negative
        // version, the password-only form.
        c.version = static_cast<std::int32_t>(ParseNumber(*v, "version", INT32_MIN, INT32_MAX));
    }
    c.joined = is_joined_form(c.version);
    // The encoding as the C API finds it: an unknown name is refused in the library's words.
    const std::string encoding_name = parsed.value("--encoding").value_or("utf-8");
    std::size_t index = 0;
    vostrel_error error;
    if (vostrel_encoding_find(encoding_name.data(), encoding_name.size(), &index, &error) !=
        VOSTREL_OK)
        throw Failure(error.message);
    c.encoding = index;
    if (c.joined && !parsed.has("--name")) {
        throw Failure("--name is needed: above version " + VersionText(kJoinedFormAbove) +
                      " the name is part of the digested text");
    }
    CheckPasswordOptions(parsed);
    if (PasswordReadsStdin(parsed) && KeyReadsStdin(parsed)) {
        throw Failure("the key and the password cannot both come from standard input");
    }
    return c;
}

// Writes text (the name or the password) in the encoding: as it is in UTF-8, any bytes, else
// through the C API, whose refusal names the field and the place, never the text.
std::size_t EncodeText(const char* field, std::string_view text, std::size_t encoding, char* out,
                       std::size_t capacity) {
    if (encoding == kUtf8) {
        if (text.size() > capacity) {
            throw Failure(std::string(field) + " longer than " + std::to_string(capacity) +
                          " bytes");
        }
        std::copy(text.begin(), text.end(), out);
        return text.size();
    }
    std::size_t length = 0;
    vostrel_error error;
    if (vostrel_encode(encoding, field, text.data(), text.size(), out, capacity, &length, &error) !=
        VOSTREL_OK)
        throw Failure(error.message);
    return length;
}

// The name and the password as a client sends them, in buffers the exports may upper-case.
struct ClientTexts {
    std::vector<char> name;
    ClientPassword password;

    ClientTexts(const std::string& name_text, const Checked& checked, const PasswordText& typed) {
        const std::string_view used = checked.joined ? std::string_view(name_text) : "";
        name.assign(2 * used.size() + 1, '\0');
        name.resize(EncodeText("name", used, checked.encoding, name.data(), name.size() - 1));
        name.push_back('\0');
        password.resize(EncodeText("password", typed.view(), checked.encoding, password.data(),
                                   ClientPassword::capacity()));
    }
    std::string_view name_view() const { return {name.data(), name.size() - 1}; }
};

// The result of one of the two exports, as text; frees the string.
vostrel::DigestText TakeString(BSTR result) {
    if (result == nullptr) throw Failure("the library returned no string (out of memory?)");
    vostrel::DigestText text;
    const std::size_t n = std::min<std::size_t>(SysStringByteLen(result), text.chars.size());
    std::copy_n(reinterpret_cast<const char*>(result), n, text.chars.begin());
    common::SecureWipe(result, n);
    SysFreeString(result);
    return text;
}

// What is wrong with an answer that is no digest text (the library's words), or nullopt.
std::optional<std::string> MalformedAnswer(const std::string& answer) {
    try {
        check_answer_text(answer);
        return std::nullopt;
    } catch (const Error& e) {
        return e.what();
    }
}

Exit RunPasswordString(const Parsed& parsed, bool json, bool is_login) {
    const Checked checked = Check(parsed);
    std::uint32_t challenge = 0;
    if (is_login) {
        const std::optional<std::string> c = parsed.value("--challenge");
        if (!c) throw Failure("--challenge is needed");
        challenge = ParseWord(*c, "challenge");
    }
    KeyInUse key;
    ReadKey(parsed, key);
    PasswordText password;
    ReadPassword(parsed, password);
    ClientTexts texts(parsed.value("--name").value_or(""), checked, password);
    Secret<12> key_text;
    if (key.key) {
        std::string text = key.key->text();
        std::copy(text.begin(), text.end(), key_text.data());
        key_text.resize(text.size());
        common::SecureWipe(text.data(), text.size());
    }
    char* const name = texts.name.data();
    char* const pass = texts.password.data();
    const char* const key_arg = key.key ? key_text.c_str() : nullptr;
    const vostrel::DigestText result = TakeString(
        is_login ? EncryptPasswordString(name, pass, static_cast<std::int32_t>(challenge), key_arg,
                                         checked.version)
                 : EncryptPasswordChangeString(name, pass, key_arg, checked.version));
    // Written straight into the output's own buffer, which is wiped at the end.
    const char* const field = is_login ? "answer" : "change";
    Record(json).string(field, result.view()).line(result.view()).end();
    return Exit::kSuccess;
}

}  // namespace

const CommandSyntax kLoginSyntax = {"login",
                                    "--challenge C [options]",
                                    "Print the answer to a login challenge.",
                                    CredentialOptions({kChallengeOption}),
                                    {},
                                    0,
                                    true};

const CommandSyntax kChangeSyntax = {
    "change", "[options]", "Print the password-change string.", CredentialOptions({}), {}, 0, true};

const CommandSyntax kVerifySyntax = {
    "verify",
    "--challenge C --answer A [options]",
    "Check a client's login answer in constant time: exit 0 and print match, or exit 1 and print "
    "mismatch.",
    CredentialOptions({{"--challenge", "C", "The challenge, as for login"},
                       {"--answer", "A",
                        "The client's answer: 32 hexadecimal characters in lower case, as "
                        "clients send it"}}),
    {},
    0,
    true};

Exit RunLogin(const Parsed& parsed, bool json) {
    return RunPasswordString(parsed, json, true);
}

Exit RunChange(const Parsed& parsed, bool json) {
    return RunPasswordString(parsed, json, false);
}

Exit RunVerify(const Parsed& parsed, bool json) {
    const Checked checked = Check(parsed);
    const std::optional<std::string> challenge = parsed.value("--challenge");
    const std::optional<std::string> answer = parsed.value("--answer");
    if (!challenge) throw Failure("--challenge is needed");
    if (!answer) throw Failure("--answer is needed");
    const std::uint32_t number = ParseWord(*challenge, "challenge");
    KeyInUse key;
    ReadKey(parsed, key);
    PasswordText password;
    ReadPassword(parsed, password);
    const ClientTexts texts(parsed.value("--name").value_or(""), checked, password);
    const bool match = vostrel::verify_login_answer(texts.name_view(), texts.password.view(),
                                                    number, key.key, checked.version, *answer);
    // A malformed answer is a mismatch, as for the library; the tool says why.
    if (const std::optional<std::string> why = MalformedAnswer(*answer)) Warn(*why);
    Record(json).boolean("match", match).line(match ? "match" : "mismatch").end();
    return match ? Exit::kSuccess : Exit::kMismatch;
}

}  // namespace vostrel::tool
