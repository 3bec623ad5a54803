// The table of hostile and edge cases that every surface runs (hostile_cases.json), through the
// C++ API and through the password and time exports (libvostrel natively, the DLL under Wine):
// each case gives its value, or a refusal, the same as on every other surface. A refusal is
// vostrel::Error from the API, its what() the case's sentence (which hostile_c_test.cpp finds in
// the C API's record), and a null string from an export.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "VostrelLib.h"
#include "codepage/code_pages.h"
#include "hostile_cases.h"
#include "support.h"
#include "vostrel/vostrel.hpp"

namespace {

using vostrel::test::HostileCase;
using vostrel::test::HostileSigned;
using vostrel::test::HostileText;
using vostrel::test::Inexpressible;
using vostrel::test::Int32;
using vostrel::test::List;
using vostrel::test::Number;
using vostrel::test::Quoted;
using vostrel::test::Signed;
using vostrel::test::Word32;

// What a surface gave for a case: the JSON text of its value, or nullopt for a refusal.
using Outcome = std::optional<std::string>;

std::string Show(const Outcome& outcome) {
    return outcome ? *outcome : "a refusal";
}

// The case's bytes for a name or password: its text written in the case's encoding by the
// library's code pages, as the tool and the Python package write it.
std::string Bytes(const HostileText& text, const char* what, const char* encoding) {
    if (!text.given()) throw Inexpressible(std::string("no ") + what);
    const auto found = vostrel::codepage::FindEncoding(encoding ? encoding : "utf-8");
    if (!found) throw Inexpressible(std::string("no bytes in ") + encoding);
    const std::string utf8 = text.str();
    std::string out(2 * utf8.size() + 1, '\0');
    std::size_t bad = 0;
    const auto size = vostrel::codepage::Encode(utf8, *found, out.data(), out.size(), bad);
    if (!size) throw Inexpressible(std::string(what) + " has no bytes in " + encoding);
    out.resize(*size);
    return out;
}

// A challenge is a 32-bit word: -1 is 0xFFFFFFFF, as the export reads its signed argument.
std::uint32_t Challenge(const HostileCase& c) {
    return Word32(c.challenge, "challenge");
}

std::int32_t Version(const HostileCase& c) {
    return c.version.given ? Int32(c.version, "version") : vostrel::kDefaultVersion;
}

// ---- the C++ API -------------------------------------------------------------------------

// A key text as the API's callers read one: strictly, twelve hexadecimal digits.
std::optional<vostrel::Key> ApiKey(const HostileCase& c) {
    if (!c.key.given()) return std::nullopt;
    return vostrel::Key::parse(c.key.str());
}

using Call = std::function<std::string(const HostileCase&)>;

const std::map<std::string_view, Call>& ApiCalls() {
    static const std::map<std::string_view, Call> kCalls = {
        {"change_string",
         [](const HostileCase& c) {
             return Quoted(vostrel::change_string(Bytes(c.name, "name", c.encoding),
                                                  Bytes(c.password, "password", c.encoding),
                                                  ApiKey(c), Version(c))
                               .view());
         }},
        {"login_answer",
         [](const HostileCase& c) {
             return Quoted(vostrel::login_answer(Bytes(c.name, "name", c.encoding),
                                                 Bytes(c.password, "password", c.encoding),
                                                 Challenge(c), ApiKey(c), Version(c))
                               .view());
         }},
        {"verify_login_answer",
         [](const HostileCase& c) {
             const bool right = vostrel::verify_login_answer(
                 Bytes(c.name, "name", c.encoding), Bytes(c.password, "password", c.encoding),
                 Challenge(c), ApiKey(c), Version(c), Bytes(c.answer, "answer", nullptr));
             return std::string(right ? "true" : "false");
         }},
        {"key_parse",
         [](const HostileCase& c) {
             return Quoted(vostrel::Key::parse(Bytes(c.text, "text", nullptr)).text());
         }},
        {"key_lenient",
         [](const HostileCase& c) {
             return Quoted(vostrel::Key::parse_lenient(Bytes(c.text, "text", nullptr)).text());
         }},
        {"parse_iso8601",
         [](const HostileCase& c) {
             const auto t = vostrel::parse_iso8601_time(Bytes(c.text, "text", nullptr));
             return "{\"millis\":" + Number(t.millis.value_or(0)) +
                    ",\"seconds\":" + Number(t.seconds) + "}";
         }},
        {"format_iso8601_utc",
         [](const HostileCase& c) {
             std::optional<std::uint32_t> millis;
             if (c.millis.given) millis = Word32(c.millis, "millis");
             return Quoted(vostrel::format_iso8601_utc(Int32(c.seconds, "seconds"), millis));
         }},
        {"format_iso8601_local",
         [](const HostileCase& c) {
             return Quoted(vostrel::format_iso8601_local(
                 {Word32(c.info, "info"), Int32(c.seconds, "seconds")}));
         }},
        {"info_word_pack",
         [](const HostileCase& c) {
             const vostrel::InfoWord fields{
                 Word32(c.flags, "flags"), Word32(c.dst_hours, "dst_hours"),
                 Int32(c.zone_hours, "zone_hours"), Word32(c.millis, "millis")};
             return Number(fields.pack());
         }},
        {"info_word_repack",
         [](const HostileCase& c) {
             return Number(vostrel::InfoWord::unpack(Word32(c.word, "word")).pack());
         }},
        {"time_u_local_clock",
         [](const HostileCase& c) {
             const vostrel::TimeU record{Word32(c.info, "info"), Int32(c.seconds, "seconds")};
             const vostrel::CivilTime t = vostrel::civil_from_seconds(record.local_seconds());
             return List({t.year, t.month, t.day, t.hour, t.minute, t.second});
         }},
        {"bigtime_millis",
         [](const HostileCase& c) {
             if (!c.value.given) throw Inexpressible("no value");
             return Number(vostrel::BigTime{c.value.value}.millis());
         }},
    };
    return kCalls;
}

// A refusal's message is the case's sentence, which shows neither the password nor the key text
// (a key call's text).
Outcome RunApi(const Call& call, const HostileCase& c) {
    try {
        return call(c);
    } catch (const vostrel::Error& e) {
        const std::string_view message = e.what();
        EXPECT_EQ(message, std::string(c.message != nullptr ? c.message : "(no sentence)"));
        const bool key_call = std::string_view(c.call).starts_with("key_");
        for (const HostileText* secret : {&c.password, &c.key, key_call ? &c.text : &c.key}) {
            if (secret->size >= 4 && message.find(secret->view()) != std::string_view::npos)
                ADD_FAILURE() << "the message shows a secret: " << message;
        }
        return std::nullopt;
    }
}

Outcome Expected(const HostileCase& c) {
    if (c.expected == nullptr) return std::nullopt;
    return std::string(c.expected);
}

TEST(HostileCases, TheApiGivesEachCaseItsValueOrARefusal) {
    std::size_t run = 0;
    for (const HostileCase& c : vostrel::test::kHostileCases) {
        if (!c.for_cxx) continue;
        SCOPED_TRACE(c.id);
        const auto call = ApiCalls().find(c.call);
        if (call == ApiCalls().end()) {
            ADD_FAILURE() << "the runner has no call " << c.call;
            continue;
        }
        try {
            EXPECT_EQ(Show(RunApi(call->second, c)), Show(Expected(c)));
            EXPECT_EQ(Show(RunApi(call->second, c)), Show(Expected(c))) << "the second time";
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        ++run;
    }
    EXPECT_GE(run, 30u);
}

// ---- the exports -------------------------------------------------------------------------

// A text as a host passes it: a writable, zero-terminated buffer, which the exports may
// upper-case in place.
std::vector<char> CText(const std::string& bytes, const char* what) {
    if (bytes.find('\0') != std::string::npos)
        throw Inexpressible(std::string(what) + " holds a zero byte, which ends a C text");
    return vostrel::test::WritableText(bytes);
}

// The result of an export, or nullopt for a null string.
std::optional<std::string> Result(BSTR result) {
    if (result == nullptr) return std::nullopt;
    return vostrel::test::TakeResult(result);
}

// The two password exports on one set of buffers: the texts in the case's encoding and the key
// text exactly as given, or null. A second call on the same buffers, which the first may have
// upper-cased, must give the same string.
Outcome ExportString(const HostileCase& c, const std::optional<std::uint32_t>& challenge,
                     const HostileText& keyText) {
    std::vector<char> name = CText(Bytes(c.name, "name", c.encoding), "name");
    std::vector<char> password = CText(Bytes(c.password, "password", c.encoding), "password");
    std::vector<char> key;
    if (keyText.given()) key = CText(std::string(keyText.view()), "key");
    const char* key_text = keyText.given() ? key.data() : nullptr;
    const auto once = [&] {
        return Result(
            challenge
                ? EncryptPasswordString(name.data(), password.data(),
                                        static_cast<std::int32_t>(*challenge), key_text, Version(c))
                : EncryptPasswordChangeString(name.data(), password.data(), key_text, Version(c)));
    };
    const auto first = once();
    EXPECT_EQ(Show(once()), Show(first)) << "the second call on the same buffers";
    if (!first) return std::nullopt;
    return Quoted(*first);
}

using ExportCall = std::function<Outcome(const HostileCase&)>;

const std::map<std::string_view, ExportCall>& ExportCalls() {
    static const std::map<std::string_view, ExportCall> kCalls = {
        {"change_string",
         [](const HostileCase& c) { return ExportString(c, std::nullopt, c.key); }},
        {"login_answer", [](const HostileCase& c) { return ExportString(c, Challenge(c), c.key); }},
        // The exports read a key text leniently and give no key back: the text reads as the key
        // K when its change string is the one that K's own text (twelve upper-case digits,
        // which the lenient reading takes back unchanged) gives.
        {"key_lenient",
         [](const HostileCase& c) -> Outcome {
             HostileCase probe = c;
             probe.name = {"alice", 5};
             probe.password = {"secret", 6};
             probe.encoding = nullptr;
             probe.version = {};
             const Outcome got = ExportString(probe, std::nullopt, c.text);
             if (!got) return std::nullopt;
             if (c.expected == nullptr) return "a key";
             const std::string expected_text = std::string(c.expected).substr(1, 12);
             const Outcome want =
                 ExportString(probe, std::nullopt, {expected_text.data(), expected_text.size()});
             return got == want ? Outcome(c.expected)
                                : Outcome("a key other than " + expected_text);
         }},
        {"time_u_local_clock",
         [](const HostileCase& c) -> Outcome {
             struct tm t;
             std::memset(&t, 0x55, sizeof t);
             time_u_to_struct_tm(time_u{Word32(c.info, "info"), Int32(c.seconds, "seconds")}, &t);
             return List(
                 {t.tm_year + 1900LL, t.tm_mon + 1LL, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec});
         }},
        {"bigtime_millis",
         [](const HostileCase& c) -> Outcome {
             if (!c.value.given) throw Inexpressible("no value");
             time_u record{0x55555555u, 0x55555555};
             bigtime_to_time_u(c.value.value, &record);
             return Number(record.info >> 16);
         }},
    };
    return kCalls;
}

TEST(HostileCases, TheExportsGiveEachCaseTheirFormHasItsValueOrANullString) {
    std::size_t run = 0;
    for (const HostileCase& c : vostrel::test::kHostileCases) {
        const auto call = ExportCalls().find(c.call);
        if (!c.for_dll || call == ExportCalls().end()) continue;  // key_parse, ISO texts...
        SCOPED_TRACE(c.id);
        try {
            EXPECT_EQ(Show(call->second(c)), Show(Expected(c)));
            EXPECT_EQ(Show(call->second(c)), Show(Expected(c))) << "the second time";
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        ++run;
    }
    EXPECT_GE(run, 15u);
}

}  // namespace
