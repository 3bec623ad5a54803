// The C++ API: the strict key parse, agreement with the C exports, the constant-time check and
// the time value types.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "VostrelLib.h"
#include "support.h"
#include "vostrel/vostrel.hpp"

namespace {

using vostrel::test::TakeResult;

TEST(Key, ParsesExactlyTwelveHexDigits) {
    const std::array<std::uint8_t, 6> expected = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};
    EXPECT_EQ(vostrel::Key::try_parse("0123456789AB")->bytes(), expected);
    EXPECT_EQ(vostrel::Key::try_parse("0123456789ab")->bytes(), expected);
    for (const char* bad : {"", "0123456789A", "0123456789ABC", "0123456789AG", " 123456789AB",
                            "0x23456789AB", "0123456789A\xC1", "-123456789AB"})
        EXPECT_FALSE(vostrel::Key::try_parse(bad).has_value()) << bad;
}

TEST(Key, ParseErrorNamesTheTextAndWhatWasExpected) {
    try {
        vostrel::Key::parse("12345");
        FAIL() << "no error";
    } catch (const vostrel::Error& e) {
        EXPECT_NE(std::string(e.what()).find("\"12345\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("12 hexadecimal digits"), std::string::npos);
    }
}

TEST(Key, LenientReadingMatchesTheExports) {
    EXPECT_EQ(vostrel::Key::lenient("0a0a0a0a0a0a"), vostrel::Key::parse("2A2A2A2A2A2A"));
    EXPECT_EQ(vostrel::Key::lenient("a0a0a0a0a0a0"), vostrel::Key::parse("A0A0A0A0A0A0"));
    EXPECT_EQ(vostrel::Key::lenient("0123456789ABjunk"), vostrel::Key::parse("0123456789AB"));
    EXPECT_FALSE(vostrel::Key::lenient("0123456789A").has_value());
    const vostrel::Key key({0x00, 0x7F, 0x80, 0xFF, 0x10, 0x01});
    EXPECT_EQ(key.text(), "007F80FF1001");
    EXPECT_EQ(vostrel::Key::lenient(key.text()), key);
}

std::vector<char> Writable(const std::string& s) {
    std::vector<char> v(s.begin(), s.end());
    v.push_back('\0');
    return v;
}

TEST(PasswordApi, AgreesWithTheExportsAndLeavesTheTextsAlone) {
    std::mt19937 rng(6);
    for (int i = 0; i < 300; ++i) {
        std::string name(rng() % 30, '\0'), password(rng() % 30, '\0');
        for (char& c : name) c = static_cast<char>(1 + rng() % 255);
        for (char& c : password) c = static_cast<char>(1 + rng() % 255);
        const std::string name_before = name, password_before = password;
        const auto challenge = static_cast<std::uint32_t>(rng());
        const std::int32_t version = (i % 3 == 0) ? 0x104000 : 0x104001 + i;
        std::optional<vostrel::Key> key;
        if (i % 2 == 0) key = vostrel::Key({static_cast<std::uint8_t>(rng()), 2, 3, 4, 5, 6});
        const std::string key_text = key ? key->text() : "";
        const char* key_arg = key ? key_text.c_str() : nullptr;

        auto n = Writable(name), p = Writable(password);
        EXPECT_EQ(vostrel::login_answer(name, password, challenge, key, version).str(),
                  TakeResult(EncryptPasswordString(
                      n.data(), p.data(), static_cast<std::int32_t>(challenge), key_arg, version)));
        n = Writable(name);
        p = Writable(password);
        EXPECT_EQ(vostrel::change_string(name, password, key, version).str(),
                  TakeResult(EncryptPasswordChangeString(n.data(), p.data(), key_arg, version)));
        EXPECT_EQ(name, name_before);
        EXPECT_EQ(password, password_before);
    }
}

TEST(PasswordApi, VerifyAcceptsOnlyTheExactAnswer) {
    const auto key = vostrel::Key::parse("0123456789AB");
    const std::string answer = vostrel::login_answer("alice", "secret", 77, key, 0x104001).str();
    EXPECT_TRUE(vostrel::verify_login_answer("alice", "secret", 77, key, 0x104001, answer));
    EXPECT_TRUE(vostrel::verify_login_answer("ALICE", "SECRET", 77, key, 0x104001, answer));
    EXPECT_FALSE(vostrel::verify_login_answer("alice", "secret", 78, key, 0x104001, answer));
    EXPECT_FALSE(
        vostrel::verify_login_answer("alice", "secret", 77, std::nullopt, 0x104001, answer));
    EXPECT_FALSE(vostrel::verify_login_answer("alice", "secret", 77, key, 0x104000, answer));
    for (std::size_t i = 0; i < answer.size(); ++i) {
        std::string wrong = answer;
        wrong[i] = wrong[i] == '0' ? '1' : '0';
        EXPECT_FALSE(vostrel::verify_login_answer("alice", "secret", 77, key, 0x104001, wrong))
            << i;
    }
    std::string upper = answer;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper != answer) {
        EXPECT_FALSE(vostrel::verify_login_answer("alice", "secret", 77, key, 0x104001, upper));
    }
    EXPECT_FALSE(vostrel::verify_login_answer("alice", "secret", 77, key, 0x104001, answer + "0"));
    EXPECT_FALSE(vostrel::verify_login_answer("alice", "secret", 77, key, 0x104001, ""));
}

TEST(PasswordApi, ConstantTimeEqualComparesWholeStrings) {
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    const Case kCases[] = {{"", "", true},
                           {"a", "a", true},
                           {"a", "b", false},
                           {"abc", "abd", false},
                           {"xbc", "abc", false},
                           {"ab", "abc", false},
                           {std::string_view("a\0b", 3), std::string_view("a\0c", 3), false}};
    for (const Case& c : kCases) EXPECT_EQ(vostrel::constant_time_equal(c.a, c.b), c.equal) << c.a;
}

TEST(PasswordApi, DigesterInPiecesEqualsOneCall) {
    const std::string data = std::string("embedded\0zero", 13) + std::string(300, 'x');
    const auto key = vostrel::Key::parse("00FF00FF00FF");
    vostrel::Digester digester(key);
    for (std::size_t at = 0; at < data.size(); at += 37)
        digester.update(std::string_view(data).substr(at, 37));
    EXPECT_EQ(digester.finish(), vostrel::digest_text(data, key));
    EXPECT_EQ(digester.finish(), vostrel::digest_text("", key));  // started over
    EXPECT_EQ(vostrel::digest_text("abc").str(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(PasswordApi, DigesterTakesPiecesLargerThanItsUpdate) {
    const std::string data((3u << 20) + 5, 'q');  // the update works in pieces of 1 MiB
    vostrel::Digester digester;
    digester.update(data);
    EXPECT_EQ(digester.finish(), vostrel::digest_text(data));
}

TEST(TimeApi, CivilTimeAgreesWithTheExports) {
    std::mt19937 rng(8);
    for (int i = 0; i < 20000; ++i) {
        const auto s = static_cast<std::int32_t>(rng());
        struct tm tm;
        time_t_to_struct_tm(s, &tm);
        const vostrel::CivilTime c = vostrel::civil_from_seconds(s);
        EXPECT_EQ(c, (vostrel::CivilTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                         tm.tm_min, tm.tm_sec, tm.tm_wday, tm.tm_yday}));
        EXPECT_EQ(vostrel::seconds_from_civil(c), s);
    }
}

TEST(TimeApi, InfoWordPacksAndUnpacks) {
    const vostrel::InfoWord f = vostrel::InfoWord::unpack(0x3E7FC80);
    EXPECT_EQ(f, (vostrel::InfoWord{0x80, 0, -1, 999}));
    EXPECT_EQ(f.pack(), 0x3E7FC80u);
    EXPECT_EQ((vostrel::InfoWord{0, 3, 31, 0}).pack(), 0x7F00u);
    EXPECT_EQ((vostrel::InfoWord{0, 0, -32, 0}).pack(), 0x8000u);
    EXPECT_THROW((vostrel::InfoWord{256, 0, 0, 0}).pack(), vostrel::Error);
    EXPECT_THROW((vostrel::InfoWord{0, 4, 0, 0}).pack(), vostrel::Error);
    EXPECT_THROW((vostrel::InfoWord{0, 0, 32, 0}).pack(), vostrel::Error);
    EXPECT_THROW((vostrel::InfoWord{0, 0, -33, 0}).pack(), vostrel::Error);
    EXPECT_THROW((vostrel::InfoWord{0, 0, 0, 0x10000}).pack(), vostrel::Error);
}

TEST(TimeApi, RecordsAgreeWithTheExports) {
    const vostrel::BigTime big{951782400123ull << 16 | 0x1580};
    time_u u;
    bigtime_to_time_u(big.value, &u);
    EXPECT_EQ(big.to_time_u(), (vostrel::TimeU{u.info, u.seconds}));
    EXPECT_EQ(big.seconds(), 951782400);
    EXPECT_EQ(big.millis(), 123u);
    EXPECT_EQ(big.fields().zone_hours, 5);

    std::uint32_t info;
    std::int32_t seconds;
    GetSwappedGotoTime(&info, &seconds, 12, 30, 15, 29, 2, 0);
    EXPECT_EQ(vostrel::TimeU::goto_time(vostrel::parse_iso8601("2000-02-29T12:30:15")),
              (vostrel::TimeU{info, seconds}));
    EXPECT_EQ((vostrel::TimeU{0x7F00, 0}).local_seconds(), 34 * 3600);
}

TEST(TimeApi, FormatsIso8601) {
    EXPECT_EQ(vostrel::format_iso8601_utc(951827415), "2000-02-29T12:30:15Z");
    EXPECT_EQ(vostrel::format_iso8601_utc(0, 7), "1970-01-01T00:00:00.007Z");
    EXPECT_EQ(vostrel::format_iso8601_utc(-1), "1969-12-31T23:59:59Z");
    EXPECT_EQ(vostrel::format_iso8601_local({0x7B1580, 951782400}),
              "2000-02-29T06:00:00.123+06:00");
    EXPECT_EQ(vostrel::format_iso8601_local({0x3E7FC80, 3600}), "1970-01-01T00:00:00.999-01:00");
}

TEST(TimeApi, ParsesIso8601AndRejectsWhatIsNotADate) {
    const vostrel::CivilTime t = vostrel::parse_iso8601("2000-02-29T12:30:15Z");
    EXPECT_EQ(t, (vostrel::CivilTime{2000, 2, 29, 12, 30, 15, 2, 59}));
    EXPECT_EQ(vostrel::parse_iso8601("2038-01-19 03:14:07").second, 7);
    EXPECT_EQ(vostrel::parse_iso8601("2000-02-29t12:30:15z"), t);
    EXPECT_EQ(vostrel::parse_iso8601("1901-12-13T20:45:52").year, 1901);
    for (const char* bad : {"",
                            "2000-02-29",
                            "2000-02-30T00:00:00",
                            "1999-02-29T00:00:00",
                            "2000-13-01T00:00:00",
                            "2000-02-29T24:00:00",
                            "2000-02-29T12:60:00",
                            "2038-01-19T03:14:08",
                            "1901-12-13T20:45:51",
                            "2000-2-29T12:30:15",
                            "2000-02-29T12:30:15+01:00",
                            "20000-02-29T12:30:15",
                            "2000-02-00T00:00:00",
                            "2000-00-10T00:00:00",
                            "2000-02-29X12:30:15",
                            "2000-02-29T12:30:60",
                            "2000/02/29T12:30:15",
                            "2000-02-29T12-30:15",
                            "2000-04-31T00:00:00",
                            "2000-01-32T00:00:00"})
        EXPECT_THROW(vostrel::parse_iso8601(bad), vostrel::Error) << bad;
}

}  // namespace
