// The table of hostile and edge cases that every surface runs (hostile_cases.json), through the C
// API alone: each case gives its value, or a refusal whose record holds the case's sentence, the
// one the C++ API throws. A text in a code page is written by vostrel_encode, so the C API runs
// the cases of encodings too; a refused call leaves its result as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "hostile_cases.h"
#include "vostrel/vostrel.h"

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

// A refusal: the sentence of the call's record.
struct Refused {
    std::string message;
};

// An input the runner cannot hand to the C API as the case gives it: the case is wrong for this
// surface (its "surfaces" should leave "c" out).
// The status of a call, which throws Refused for a refusal after checking its record: the kind
// it returned, a zero-terminated message of the length it gives, and the reason within it; and
// the same status again without a record.
void Check(int status, const vostrel_error& error, const std::function<int()>& again) {
    if (status == VOSTREL_OK) return;
    EXPECT_EQ(error.kind, status);
    EXPECT_EQ(error.length, std::strlen(error.message));
    EXPECT_LE(error.reason_at, error.length);
    EXPECT_EQ(again(), status) << "without a record";
    throw Refused{std::string(error.message, error.length)};
}

// A result buffer filled with a byte no result holds, which a refusal leaves as it was.
template <std::size_t N>
struct Untouched {
    Untouched() { std::memset(bytes, 0xA5, N); }
    bool untouched() const {
        for (const unsigned char b : bytes)
            if (b != 0xA5) return false;
        return true;
    }
    unsigned char bytes[N];
    char* chars() { return reinterpret_cast<char*>(bytes); }
};

// Calls work with a fresh result; a refusal must leave it untouched.
template <std::size_t N, typename Work>
std::string Into(const Work& work) {
    Untouched<N> out;
    try {
        return work(out);
    } catch (const Refused&) {
        EXPECT_TRUE(out.untouched()) << "a refused call wrote its result";
        throw;
    }
}

std::int32_t Version(const HostileCase& c) {
    return c.version.given ? Int32(c.version, "version") : VOSTREL_DEFAULT_VERSION;
}

std::string Text(const HostileText& text, const char* what) {
    if (!text.given()) throw Inexpressible(std::string("no ") + what);
    return text.str();
}

// A name or a password in the case's encoding, found by its name and written by the C API.
std::string Bytes(const HostileCase& c, const HostileText& text, const char* what) {
    const std::string utf8 = Text(text, what);
    const char* name = c.encoding != nullptr ? c.encoding : "utf-8";
    vostrel_error error;
    std::size_t index = 0;
    Check(vostrel_encoding_find(name, std::strlen(name), &index, &error), error,
          [&] { return vostrel_encoding_find(name, std::strlen(name), &index, nullptr); });
    std::string out(2 * utf8.size() + 1, '\0');
    std::size_t length = 0;
    const auto encode = [&](vostrel_error* record) {
        return vostrel_encode(index, what, utf8.data(), utf8.size(), out.data(), out.size(),
                              &length, record);
    };
    Check(encode(&error), error, [&] { return encode(nullptr); });
    out.resize(length);
    return out;
}

// The key bytes of the case's key text, read strictly as the API's callers read one; null for
// none.
struct CaseKey {
    explicit CaseKey(const HostileCase& c) : given(c.key.given()) {
        if (!given) return;
        const std::string text = c.key.str();
        vostrel_error error;
        Check(vostrel_key_parse(text.data(), text.size(), bytes, &error), error,
              [&] { return vostrel_key_parse(text.data(), text.size(), bytes, nullptr); });
    }
    const std::uint8_t* get() const { return given ? bytes : nullptr; }
    bool given;
    std::uint8_t bytes[VOSTREL_KEY_BYTES] = {};
};

// The change string (challenge null) or the login answer.
std::string Credential(const HostileCase& c, const std::uint32_t* challenge) {
    const std::string name = Bytes(c, c.name, "name");
    const std::string password = Bytes(c, c.password, "password");
    const CaseKey key(c);
    return Into<VOSTREL_DIGEST_TEXT_CHARS>([&](auto& out) {
        const auto call = [&](vostrel_error* record) {
            return challenge == nullptr
                       ? vostrel_change_string(name.data(), name.size(), password.data(),
                                               password.size(), key.get(), Version(c), out.chars(),
                                               record)
                       : vostrel_login_answer(name.data(), name.size(), password.data(),
                                              password.size(), *challenge, key.get(), Version(c),
                                              out.chars(), record);
        };
        vostrel_error error;
        Check(call(&error), error, [&] { return call(nullptr); });
        return Quoted({out.chars(), VOSTREL_DIGEST_TEXT_CHARS});
    });
}

// A key text read strictly or leniently, as its own twelve upper-case digits.
std::string KeyText(const HostileCase& c, bool lenient) {
    const std::string text = Text(c.text, "text");
    const auto read = lenient ? vostrel_key_parse_lenient : vostrel_key_parse;
    return Into<VOSTREL_KEY_BYTES>([&](auto& out) {
        vostrel_error error;
        Check(read(text.data(), text.size(), out.bytes, &error), error,
              [&] { return read(text.data(), text.size(), out.bytes, nullptr); });
        char digits[VOSTREL_KEY_TEXT_CHARS];
        vostrel_key_text(out.bytes, digits);
        return Quoted({digits, sizeof digits});
    });
}

using Call = std::function<std::string(const HostileCase&)>;

const std::map<std::string_view, Call>& CCalls() {
    static const std::map<std::string_view, Call> kCalls = {
        {"change_string", [](const HostileCase& c) { return Credential(c, nullptr); }},
        {"login_answer",
         [](const HostileCase& c) {
             const std::uint32_t challenge = Word32(c.challenge, "challenge");
             return Credential(c, &challenge);
         }},
        {"verify_login_answer",
         [](const HostileCase& c) {
             const std::string name = Bytes(c, c.name, "name");
             const std::string password = Bytes(c, c.password, "password");
             const std::string answer = Text(c.answer, "answer");
             const CaseKey key(c);
             const std::uint32_t challenge = Word32(c.challenge, "challenge");
             const auto call = [&](vostrel_error* record) {
                 return vostrel_verify_login_answer(
                     name.data(), name.size(), password.data(), password.size(), challenge,
                     key.get(), Version(c), answer.data(), answer.size(), record);
             };
             vostrel_error error;
             const int status = call(&error);
             // A wrong answer, well formed or not, is the verdict false.
             if (status == VOSTREL_ERROR_MISMATCH || status == VOSTREL_ERROR_ANSWER) {
                 EXPECT_EQ(error.kind, status);
                 EXPECT_EQ(call(nullptr), status);
                 return std::string("false");
             }
             Check(status, error, [&] { return call(nullptr); });
             return std::string("true");
         }},
        {"key_parse", [](const HostileCase& c) { return KeyText(c, false); }},
        {"key_lenient", [](const HostileCase& c) { return KeyText(c, true); }},
        {"parse_iso8601",
         [](const HostileCase& c) {
             const std::string text = Text(c.text, "text");
             return Into<sizeof(vostrel_iso8601_time)>([&](auto& out) {
                 vostrel_iso8601_time t;
                 vostrel_error error;
                 const auto call = [&](vostrel_error* record) {
                     const int status = vostrel_parse_iso8601(
                         text.data(), text.size(),
                         reinterpret_cast<vostrel_iso8601_time*>(out.bytes), record);
                     std::memcpy(&t, out.bytes, sizeof t);
                     return status;
                 };
                 Check(call(&error), error, [&] { return call(nullptr); });
                 return "{\"millis\":" + Number(t.millis == VOSTREL_NO_MILLIS ? 0 : t.millis) +
                        ",\"seconds\":" + Number(t.seconds) + "}";
             });
         }},
        {"format_iso8601_utc",
         [](const HostileCase& c) {
             const std::int32_t seconds = Int32(c.seconds, "seconds");
             const std::int32_t millis =
                 c.millis.given ? Int32(c.millis, "millis") : VOSTREL_NO_MILLIS;
             return Into<VOSTREL_ISO8601_CAPACITY>([&](auto& out) {
                 std::size_t length = 0;
                 vostrel_error error;
                 const auto call = [&](vostrel_error* record) {
                     return vostrel_format_iso8601_utc(seconds, millis, out.chars(), &length,
                                                       record);
                 };
                 Check(call(&error), error, [&] { return call(nullptr); });
                 return Quoted({out.chars(), length});
             });
         }},
        {"format_iso8601_local",
         [](const HostileCase& c) {
             const vostrel_time_u record{Word32(c.info, "info"), Int32(c.seconds, "seconds")};
             return Into<VOSTREL_ISO8601_CAPACITY>([&](auto& out) {
                 std::size_t length = 0;
                 vostrel_error error;
                 const auto call = [&](vostrel_error* e) {
                     return vostrel_format_iso8601_local(record, 1, out.chars(), &length, e);
                 };
                 Check(call(&error), error, [&] { return call(nullptr); });
                 return Quoted({out.chars(), length});
             });
         }},
        {"info_word_pack",
         [](const HostileCase& c) {
             const vostrel_info fields{Word32(c.flags, "flags"), Word32(c.dst_hours, "dst_hours"),
                                       Int32(c.zone_hours, "zone_hours"),
                                       Word32(c.millis, "millis")};
             return Into<sizeof(std::uint32_t)>([&](auto& out) {
                 vostrel_error error;
                 auto* word = reinterpret_cast<std::uint32_t*>(out.bytes);
                 Check(vostrel_info_pack(&fields, word, &error), error,
                       [&] { return vostrel_info_pack(&fields, word, nullptr); });
                 std::uint32_t value;
                 std::memcpy(&value, out.bytes, sizeof value);
                 return Number(value);
             });
         }},
        {"info_word_repack",
         [](const HostileCase& c) {
             vostrel_info fields;
             vostrel_info_unpack(Word32(c.word, "word"), &fields);
             std::uint32_t word = 0;
             vostrel_error error;
             Check(vostrel_info_pack(&fields, &word, &error), error,
                   [&] { return vostrel_info_pack(&fields, &word, nullptr); });
             return Number(word);
         }},
        {"time_u_local_clock",
         [](const HostileCase& c) {
             const vostrel_time_u record{Word32(c.info, "info"), Int32(c.seconds, "seconds")};
             vostrel_civil t;
             vostrel_civil_from_seconds(vostrel_time_u_local_seconds(record), &t);
             return List({t.year, t.month, t.day, t.hour, t.minute, t.second});
         }},
        {"bigtime_millis",
         [](const HostileCase& c) {
             if (!c.value.given) throw Inexpressible("no value");
             return Number(vostrel_bigtime_millis(c.value.value));
         }},
    };
    return kCalls;
}

// What the C API gave: the JSON text of the value, or the refusal's sentence, which shows neither
// the password nor the key text (a key call's text).
std::string RunC(const Call& call, const HostileCase& c) {
    try {
        return call(c);
    } catch (const Refused& refused) {
        const bool key_call = std::string_view(c.call).starts_with("key_");
        for (const HostileText* secret : {&c.password, &c.key, key_call ? &c.text : &c.key}) {
            if (secret->size >= 4 && refused.message.find(secret->view()) != std::string::npos)
                ADD_FAILURE() << "the message shows a secret: " << refused.message;
        }
        return "refused: " + refused.message;
    }
}

std::string Expected(const HostileCase& c) {
    if (c.expected != nullptr) return c.expected;
    return std::string("refused: ") + (c.message != nullptr ? c.message : "(no sentence)");
}

TEST(HostileCases, TheCApiGivesEachCaseItsValueOrItsRefusalsSentence) {
    std::size_t run = 0;
    for (const HostileCase& c : vostrel::test::kHostileCases) {
        if (!c.for_c) continue;
        SCOPED_TRACE(c.id);
        const auto call = CCalls().find(c.call);
        if (call == CCalls().end()) {
            ADD_FAILURE() << "the runner has no call " << c.call;
            continue;
        }
        try {
            EXPECT_EQ(RunC(call->second, c), Expected(c));
            EXPECT_EQ(RunC(call->second, c), Expected(c)) << "the second time";
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        ++run;
    }
    EXPECT_GE(run, 60u);
}

}  // namespace
