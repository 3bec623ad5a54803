/* The C API from C99: every function once at least, its results against known vectors and the
 * definitions of the password strings, and every refusal's kind, place, reason and sentence. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vostrel/vostrel.h"

static int failures = 0;

#define CHECK(condition)                                                            \
    do {                                                                            \
        if (!(condition)) {                                                         \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                             \
        }                                                                           \
    } while (0)

/* The record says exactly this: kind, place, the whole message and its reason. */
static void expect_refusal(int status, const vostrel_error* e, int kind, size_t place,
                           const char* message, const char* reason, int line) {
    if (status != kind || e->kind != kind || e->place != place || e->length != strlen(e->message) ||
        strcmp(e->message, message) != 0 || e->reason_at > e->length ||
        strcmp(e->message + e->reason_at, reason) != 0) {
        fprintf(stderr, "line %d: got %d/%d place %lu reason_at %lu \"%s\"\n", line, status,
                e->kind, (unsigned long)e->place, (unsigned long)e->reason_at, e->message);
        ++failures;
    }
}
#define REFUSED(call, kind, place, message, reason) \
    expect_refusal((call), &error, (kind), (place), (message), (reason), __LINE__)

static const char kPattern[] =
    "expected YYYY-MM-DDTHH:MM:SS, with .mmm and Z or +HH:MM optional (no zone is UTC), for "
    "example 2000-02-29T12:30:15Z";

static void test_version_and_bytes(void) {
    CHECK(strcmp(vostrel_version(), VOSTREL_VERSION_STRING) == 0);
    CHECK(vostrel_version_number() == VOSTREL_VERSION_NUMBER);
    {
        char secret[4] = {1, 2, 3, 4};
        vostrel_wipe(secret, sizeof secret);
        CHECK(secret[0] == 0 && secret[3] == 0);
    }
    CHECK(vostrel_equal("abc", "abc", 3) == 1 && vostrel_equal("abc", "abd", 3) == 0);
    CHECK(vostrel_is_joined_form(VOSTREL_DEFAULT_VERSION) == 1 &&
          vostrel_is_joined_form(VOSTREL_JOINED_FORM_ABOVE) == 0);
}

static void test_keys(void) {
    vostrel_error error;
    uint8_t key[VOSTREL_KEY_BYTES] = {0};
    char text[VOSTREL_KEY_TEXT_CHARS];
    static const uint8_t expected[VOSTREL_KEY_BYTES] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};
    CHECK(vostrel_key_parse("0123456789ab", 12, key, &error) == VOSTREL_OK);
    CHECK(memcmp(key, expected, 6) == 0);
    vostrel_key_text(key, text);
    CHECK(memcmp(text, "0123456789AB", 12) == 0);
    CHECK(vostrel_key_parse_lenient("0123456789AB", 12, key, NULL) == VOSTREL_OK);
    CHECK(memcmp(key, expected, 6) == 0);
    REFUSED(vostrel_key_parse("0123", 4, key, &error), VOSTREL_ERROR_KEY, 0,
            "key: 4 characters, expected exactly 12 hexadecimal digits (0-9, A-F)",
            "4 characters, expected exactly 12 hexadecimal digits (0-9, A-F)");
    REFUSED(vostrel_key_parse("\xC3\xA9"
                              "0123456789G",
                              13, key, &error),
            VOSTREL_ERROR_KEY, 1,
            "key: character 1 is not hexadecimal, expected exactly 12 hexadecimal digits (0-9, "
            "A-F)",
            "character 1 is not hexadecimal, expected exactly 12 hexadecimal digits (0-9, A-F)");
    CHECK(memcmp(key, expected, 6) == 0); /* a refusal leaves the result as it was */
    REFUSED(vostrel_key_parse_lenient("0123\0"
                                      "56789AB",
                                      12, key, &error),
            VOSTREL_ERROR_KEY, 5,
            "key: a zero byte at character 5, within the 12 characters the DLL reads as a key, "
            "which gives no key there",
            "a zero byte at character 5, within the 12 characters the DLL reads as a key, which "
            "gives no key there");
    REFUSED(vostrel_key_parse_lenient("0123", 4, key, &error), VOSTREL_ERROR_KEY, 0,
            "key: 4 characters, where the DLL reads 12 and gives no key with fewer",
            "4 characters, where the DLL reads 12 and gives no key with fewer");
    REFUSED(vostrel_key_parse(NULL, 3, key, &error), VOSTREL_ERROR_ARGUMENT, 0,
            "text: a null pointer with a size of 3, where a text is read",
            "a null pointer with a size of 3, where a text is read");
    REFUSED(vostrel_key_parse("0123456789AB", 12, NULL, &error), VOSTREL_ERROR_ARGUMENT, 0,
            "key: a null pointer, where the result is written",
            "a null pointer, where the result is written");
    CHECK(vostrel_key_parse("x", 1, key, NULL) == VOSTREL_ERROR_KEY); /* no record: accepted */
}

/* A null pointer with size 0 is the empty text, wherever a text is read: the call gives what it
 * gives for "" (a value, or the same refusal in the same words). */
static void same_as_empty(int null_status, const vostrel_error* null_error, int empty_status,
                          const vostrel_error* empty_error, int line) {
    if (null_status != empty_status ||
        (empty_status != VOSTREL_OK && (empty_status == VOSTREL_ERROR_ARGUMENT ||
                                        strcmp(null_error->message, empty_error->message) != 0))) {
        fprintf(stderr, "line %d: NULL, 0 gave %d \"%s\", \"\" gave %d \"%s\"\n", line, null_status,
                null_status != VOSTREL_OK ? null_error->message : "", empty_status,
                empty_status != VOSTREL_OK ? empty_error->message : "");
        ++failures;
    }
}
#define SAME_AS_EMPTY(null_call, empty_call)                                       \
    do {                                                                           \
        const int null_status_ = (null_call);                                      \
        const vostrel_error null_error_ = error;                                   \
        same_as_empty(null_status_, &null_error_, (empty_call), &error, __LINE__); \
    } while (0)

static void test_null_pointers(void) {
    static const char kNullResult[] = "a null pointer, where the result is written";
    vostrel_error error;
    uint8_t key[VOSTREL_KEY_BYTES], digest[VOSTREL_DIGEST_BYTES];
    char text[VOSTREL_DIGEST_TEXT_CHARS], iso_text[VOSTREL_ISO8601_CAPACITY], out[4];
    char empty_text[VOSTREL_DIGEST_TEXT_CHARS];
    vostrel_iso8601_time iso;
    vostrel_time_u goto_time;
    vostrel_info info = {0, 0, 0, 0};
    size_t index = 0, length = 9;
    uint32_t word = 0;

    SAME_AS_EMPTY(vostrel_key_parse(NULL, 0, key, &error), vostrel_key_parse("", 0, key, &error));
    SAME_AS_EMPTY(vostrel_key_parse_lenient(NULL, 0, key, &error),
                  vostrel_key_parse_lenient("", 0, key, &error));
    SAME_AS_EMPTY(vostrel_check_answer_text(NULL, 0, &error),
                  vostrel_check_answer_text("", 0, &error));
    SAME_AS_EMPTY(vostrel_digest_text_bytes(NULL, 0, digest, &error),
                  vostrel_digest_text_bytes("", 0, digest, &error));
    SAME_AS_EMPTY(vostrel_parse_iso8601(NULL, 0, &iso, &error),
                  vostrel_parse_iso8601("", 0, &iso, &error));
    SAME_AS_EMPTY(vostrel_parse_goto_time(NULL, 0, &goto_time, &error),
                  vostrel_parse_goto_time("", 0, &goto_time, &error));
    SAME_AS_EMPTY(vostrel_encoding_find(NULL, 0, &index, &error),
                  vostrel_encoding_find("", 0, &index, &error));
    SAME_AS_EMPTY(vostrel_encode(1, NULL, NULL, 0, out, sizeof out, &length, &error),
                  vostrel_encode(1, NULL, "", 0, out, sizeof out, &length, &error));
    CHECK(length == 0);
    SAME_AS_EMPTY(
        vostrel_verify_login_answer(NULL, 0, NULL, 0, 7, NULL, VOSTREL_DEFAULT_VERSION, NULL, 0,
                                    &error),
        vostrel_verify_login_answer("", 0, "", 0, 7, NULL, VOSTREL_DEFAULT_VERSION, "", 0, &error));
    SAME_AS_EMPTY(
        vostrel_change_string(NULL, 0, NULL, 0, NULL, VOSTREL_DEFAULT_VERSION, text, &error),
        vostrel_change_string("", 0, "", 0, NULL, VOSTREL_DEFAULT_VERSION, empty_text, &error));
    CHECK(memcmp(text, "d41d8cd98f00b204e9800998ecf8427e", 32) == 0 &&
          memcmp(text, empty_text, 32) == 0);
    /* The empty text ends too soon: its place is one past its end. */
    REFUSED(vostrel_parse_iso8601(NULL, 0, &iso, &error), VOSTREL_ERROR_ISO8601, 1,
            "bad date and time \"\": expected YYYY-MM-DDTHH:MM:SS, with .mmm and Z or +HH:MM "
            "optional (no zone is UTC), for example 2000-02-29T12:30:15Z",
            kPattern);

    /* A null pointer for a result is refused by name, whatever the text, the empty one too. */
    REFUSED(vostrel_key_parse(NULL, 0, NULL, &error), VOSTREL_ERROR_ARGUMENT, 0,
            "key: a null pointer, where the result is written", kNullResult);
    REFUSED(vostrel_key_parse_lenient("0123456789AB", 12, NULL, &error), VOSTREL_ERROR_ARGUMENT, 0,
            "key: a null pointer, where the result is written", kNullResult);
    REFUSED(vostrel_change_string(NULL, 0, NULL, 0, NULL, VOSTREL_DEFAULT_VERSION, NULL, &error),
            VOSTREL_ERROR_ARGUMENT, 0, "text: a null pointer, where the result is written",
            kNullResult);
    REFUSED(vostrel_login_answer("a", 1, "b", 1, 7, NULL, VOSTREL_DEFAULT_VERSION, NULL, &error),
            VOSTREL_ERROR_ARGUMENT, 0, "text: a null pointer, where the result is written",
            kNullResult);
    REFUSED(vostrel_digest_text_bytes(NULL, 0, NULL, &error), VOSTREL_ERROR_ARGUMENT, 0,
            "digest: a null pointer, where the result is written", kNullResult);
    REFUSED(vostrel_parse_iso8601(NULL, 0, NULL, &error), VOSTREL_ERROR_ARGUMENT, 0,
            "time: a null pointer, where the result is written", kNullResult);
    REFUSED(vostrel_parse_goto_time("2000-02-29T12:30:15Z", 20, NULL, &error),
            VOSTREL_ERROR_ARGUMENT, 0, "time: a null pointer, where the result is written",
            kNullResult);
    REFUSED(vostrel_encoding_find(NULL, 0, NULL, &error), VOSTREL_ERROR_ARGUMENT, 0,
            "index: a null pointer, where the result is written", kNullResult);
    REFUSED(vostrel_encode(1, NULL, NULL, 0, out, sizeof out, NULL, &error), VOSTREL_ERROR_ARGUMENT,
            0, "length: a null pointer, where the result is written", kNullResult);
    REFUSED(vostrel_format_iso8601_utc(0, VOSTREL_NO_MILLIS, NULL, &length, &error),
            VOSTREL_ERROR_ARGUMENT, 0, "text: a null pointer, where the result is written",
            kNullResult);
    REFUSED(vostrel_format_iso8601_utc(0, VOSTREL_NO_MILLIS, iso_text, NULL, &error),
            VOSTREL_ERROR_ARGUMENT, 0, "length: a null pointer, where the result is written",
            kNullResult);
    REFUSED(vostrel_info_pack(&info, NULL, &error), VOSTREL_ERROR_ARGUMENT, 0,
            "word: a null pointer, where the result is written", kNullResult);
    REFUSED(vostrel_info_pack(NULL, &word, &error), VOSTREL_ERROR_ARGUMENT, 0,
            "info: a null pointer, where the record is read",
            "a null pointer, where the record is read");
}

static void test_digests_and_passwords(void) {
    vostrel_error error;
    char text[VOSTREL_DIGEST_TEXT_CHARS];
    char first[VOSTREL_DIGEST_TEXT_CHARS];
    char message[8 + VOSTREL_DIGEST_TEXT_CHARS + 1];
    uint8_t digest[VOSTREL_DIGEST_BYTES], again[VOSTREL_DIGEST_BYTES];
    uint8_t key[VOSTREL_KEY_BYTES];
    vostrel_digest_state state, copy;
    int i;

    /* RFC 1321's vector. */
    vostrel_digest_text("abc", 3, NULL, text);
    CHECK(memcmp(text, "900150983cd24fb0d6963f7d28e17f72", 32) == 0);
    vostrel_digest("abc", 3, NULL, digest);
    CHECK(vostrel_digest_text_bytes(text, 32, again, &error) == VOSTREL_OK);
    CHECK(memcmp(digest, again, 16) == 0 && digest[0] == 0x90 && digest[15] == 0x72);
    vostrel_digest_text(NULL, 0, NULL, text);
    CHECK(memcmp(text, "d41d8cd98f00b204e9800998ecf8427e", 32) == 0);

    /* Pieces, and a copy that goes on apart, give the whole input's digest. */
    CHECK(vostrel_key_parse("0123456789AB", 12, key, NULL) == VOSTREL_OK);
    vostrel_digest_init(&state, key);
    vostrel_digest_update(&state, "ab", 2);
    copy = state;
    vostrel_digest_update(&state, "c", 1);
    vostrel_digest_final_text(&state, text);
    vostrel_digest_text("abc", 3, key, first);
    CHECK(memcmp(text, first, 32) == 0);
    vostrel_digest_update(&copy, "c", 1);
    vostrel_digest_final(&copy, digest);
    CHECK(vostrel_digest_text_bytes(first, 32, again, NULL) == VOSTREL_OK &&
          memcmp(digest, again, 16) == 0);

    /* The change string of the password form is the password's digest; the login answer is
     * the digest of the challenge in %08X and the change string in upper case. */
    CHECK(vostrel_change_string(NULL, 0, "abc", 3, NULL, VOSTREL_JOINED_FORM_ABOVE, first,
                                &error) == VOSTREL_OK);
    CHECK(memcmp(first, "900150983cd24fb0d6963f7d28e17f72", 32) == 0);
    CHECK(vostrel_change_string("alice", 5, "secret", 6, key, VOSTREL_DEFAULT_VERSION, first,
                                &error) == VOSTREL_OK);
    vostrel_digest_text("ALICESECRET", 11, key, text);
    CHECK(memcmp(first, text, 32) == 0);
    CHECK(vostrel_login_answer("alice", 5, "secret", 6, 0x1234ABCDu, key, VOSTREL_DEFAULT_VERSION,
                               text, &error) == VOSTREL_OK);
    sprintf(message, "%08X", 0x1234ABCDu);
    for (i = 0; i < 32; ++i)
        message[8 + i] = (first[i] >= 'a' && first[i] <= 'f') ? (char)(first[i] - 32) : first[i];
    vostrel_digest_text(message, 40, key, first);
    CHECK(memcmp(first, text, 32) == 0);

    CHECK(vostrel_verify_login_answer("alice", 5, "secret", 6, 0x1234ABCDu, key,
                                      VOSTREL_DEFAULT_VERSION, text, 32, &error) == VOSTREL_OK);
    text[0] = text[0] == '0' ? '1' : '0';
    REFUSED(vostrel_verify_login_answer("alice", 5, "secret", 6, 0x1234ABCDu, key,
                                        VOSTREL_DEFAULT_VERSION, text, 32, &error),
            VOSTREL_ERROR_MISMATCH, 0, "answer: well-formed, but not the right answer",
            "well-formed, but not the right answer");
    REFUSED(vostrel_verify_login_answer("alice", 5, "secret", 6, 1, key, VOSTREL_DEFAULT_VERSION,
                                        "abc", 3, &error),
            VOSTREL_ERROR_ANSWER, 0,
            "answer: 3 characters, expected 32 lower-case hexadecimal characters",
            "3 characters, expected 32 lower-case hexadecimal characters");
    memcpy(first, text, 32);
    REFUSED(
        vostrel_change_string("alice", 5, "se\0ret", 6, key, VOSTREL_DEFAULT_VERSION, text, &error),
        VOSTREL_ERROR_PASSWORD, 0, "password: holds a zero byte, which no client can send",
        "holds a zero byte, which no client can send");
    CHECK(memcmp(first, text, 32) == 0);
    REFUSED(vostrel_login_answer("al\0ce", 5, "secret", 6, 1, NULL, VOSTREL_DEFAULT_VERSION, text,
                                 &error),
            VOSTREL_ERROR_NAME, 0, "name: holds a zero byte, which no client can send",
            "holds a zero byte, which no client can send");
    /* The password form reads no name, a null one included. */
    CHECK(vostrel_change_string(NULL, 5, "abc", 3, NULL, 0x104000, text, &error) == VOSTREL_OK);
    REFUSED(vostrel_change_string(NULL, 5, "abc", 3, NULL, VOSTREL_DEFAULT_VERSION, text, &error),
            VOSTREL_ERROR_ARGUMENT, 0,
            "name: a null pointer with a size of 5, where a text is read",
            "a null pointer with a size of 5, where a text is read");
    REFUSED(vostrel_check_answer_text("0123456789ABCDEF0123456789abcdef", 32, &error),
            VOSTREL_ERROR_ANSWER, 11,
            "answer: character 11 is upper-case; a client's answer is lower-case hexadecimal",
            "character 11 is upper-case; a client's answer is lower-case hexadecimal");
    REFUSED(vostrel_digest_text_bytes("0123456789abcdef0123456789abcdeg", 32, digest, &error),
            VOSTREL_ERROR_ANSWER, 32,
            "digest text: character 32 is not hexadecimal, expected 32 lower-case hexadecimal "
            "characters",
            "character 32 is not hexadecimal, expected 32 lower-case hexadecimal characters");
    CHECK(vostrel_check_answer_text("0123456789abcdef0123456789abcdef", 32, NULL) == VOSTREL_OK);
}

static void test_time(void) {
    vostrel_error error;
    vostrel_civil civil;
    vostrel_info info = {0x80, 1, 5, 123};
    uint32_t word = 0;
    uint64_t bigtime = 0;
    uint8_t bytes[8];
    vostrel_time_u t;
    vostrel_iso8601_time iso;
    char text[VOSTREL_ISO8601_CAPACITY];
    size_t length = 0;

    vostrel_civil_from_seconds(951827415, &civil); /* 2000-02-29T12:30:15Z, a Tuesday */
    CHECK(civil.year == 2000 && civil.month == 2 && civil.day == 29 && civil.hour == 12 &&
          civil.minute == 30 && civil.second == 15 && civil.weekday == 2 && civil.yearday == 59);
    CHECK(vostrel_seconds_from_civil(&civil) == 951827415);
    t = vostrel_goto_time(&civil);
    CHECK(t.info == VOSTREL_GOTO_FLAG && t.seconds == 951827415);

    CHECK(vostrel_info_pack(&info, &word, &error) == VOSTREL_OK && word == 0x007B1580u);
    vostrel_info_unpack(word, &info);
    CHECK(info.flags == 0x80 && info.dst_hours == 1 && info.zone_hours == 5 && info.millis == 123);
    CHECK(vostrel_info_offset_hours(&info) == 6);
    info.zone_hours = -33;
    REFUSED(vostrel_info_pack(&info, &word, &error), VOSTREL_ERROR_FIELD, 0,
            "zone_hours -33 out of range [-32:31]", "out of range [-32:31]");
    t.info = word;
    CHECK(vostrel_time_u_local_seconds(t) == 951827415 + 6 * 3600);

    CHECK(vostrel_bigtime_from_moment(951827415, 123, 0x1580, &bigtime, &error) == VOSTREL_OK);
    CHECK(bigtime == (951827415123ull << 16 | 0x1580));
    CHECK(vostrel_bigtime_whole_seconds(bigtime) == 951827415u &&
          vostrel_bigtime_seconds(bigtime) == 951827415 && vostrel_bigtime_millis(bigtime) == 123);
    t = vostrel_bigtime_to_time_u(bigtime);
    CHECK(t.info == (123u << 16 | 0x1580) && t.seconds == 951827415);
    REFUSED(vostrel_bigtime_from_moment(-1, 0, 0, &bigtime, &error), VOSTREL_ERROR_RANGE, 0,
            "seconds -1 and millis 0: outside what a bigtime holds, 0.000 to 281474976710.655 "
            "seconds since 1970",
            "outside what a bigtime holds, 0.000 to 281474976710.655 seconds since 1970");
    REFUSED(vostrel_bigtime_from_moment(0, 1000, 0, &bigtime, &error), VOSTREL_ERROR_FIELD, 0,
            "millis 1000 is out of its range 0 to 999: whole seconds belong in the seconds",
            "is out of its range 0 to 999: whole seconds belong in the seconds");
    REFUSED(vostrel_bigtime_from_moment(0, 0, 65536, &bigtime, &error), VOSTREL_ERROR_FIELD, 0,
            "low_bits 65536 out of range [0:65535]", "out of range [0:65535]");

    vostrel_time_u_to_bytes(t, 0, bytes);
    CHECK(bytes[0] == 0x00 && bytes[1] == 0x7B && bytes[3] == 0x80);
    t = vostrel_time_u_from_bytes(bytes, 0);
    CHECK(t.info == 0x007B1580u && t.seconds == 951827415);
    vostrel_bigtime_to_bytes(bigtime, 1, bytes);
    CHECK(bytes[0] == 0x80 && vostrel_bigtime_from_bytes(bytes, 1) == bigtime);

    CHECK(vostrel_format_iso8601_utc(951827415, 123, text, &length, &error) == VOSTREL_OK);
    CHECK(length == 24 && memcmp(text, "2000-02-29T12:30:15.123Z", 24) == 0);
    CHECK(vostrel_format_iso8601_local(t, 1, text, &length, &error) == VOSTREL_OK);
    CHECK(length == 29 && memcmp(text, "2000-02-29T18:30:15.123+06:00", 29) == 0);
    CHECK(vostrel_format_iso8601_local(t, 0, text, &length, &error) == VOSTREL_OK && length == 25);
    REFUSED(vostrel_format_iso8601_utc(0, 1000, text, &length, &error), VOSTREL_ERROR_FIELD, 0,
            "millis 1000 is out of its range 0 to 999: no ISO 8601 time has it",
            "is out of its range 0 to 999: no ISO 8601 time has it");
    t.info = 31u << 10 | 3u << 8; /* +34 hours */
    REFUSED(vostrel_format_iso8601_local(t, 0, text, &length, &error), VOSTREL_ERROR_RANGE, 0,
            "offset +34 hours has no ISO 8601 text (RFC 3339 offsets run from -23:59 to +23:59)",
            "has no ISO 8601 text (RFC 3339 offsets run from -23:59 to +23:59)");
    CHECK(vostrel_iso8601_offset_writable(23) == 1 && vostrel_iso8601_offset_writable(24) == 0);

    CHECK(vostrel_parse_iso8601("2000-02-29T18:30:15.123+06:00", 29, &iso, &error) == VOSTREL_OK);
    CHECK(iso.seconds == 951827415 && iso.millis == 123 && iso.has_offset == 1 &&
          iso.offset_minutes == 360);
    CHECK(vostrel_parse_goto_time("2000-02-29 12:30:15z", 20, &t, &error) == VOSTREL_OK &&
          t.info == VOSTREL_GOTO_FLAG && t.seconds == 951827415);
    REFUSED(vostrel_parse_goto_time("2000-02-29T12:30:15.000Z", 24, &t, &error),
            VOSTREL_ERROR_ISO8601, 20,
            "\"2000-02-29T12:30:15.000Z\" has a fraction of a second, which a goto time cannot "
            "hold: give YYYY-MM-DDTHH:MM:SS",
            "has a fraction of a second, which a goto time cannot hold: give YYYY-MM-DDTHH:MM:SS");
}

/* Each refusal of the ISO 8601 reader, and the quoting rule as a table. */
static void test_iso8601_refusals(void) {
    static const struct {
        const char* text;
        size_t size;
        size_t place;
        const char* quoted;
        const char* reason;
    } kCases[] = {
        {"2000-13-01T00:00:00", 19, 6, "\"2000-13-01T00:00:00\"", "month 13 is not 1 to 12"},
        {"2001-02-29T00:00:00", 19, 9, "\"2001-02-29T00:00:00\"",
         "there is no day 29 in February 2001 (it has 28 days)"},
        {"2000-01-01T24:00:00", 19, 12, "\"2000-01-01T24:00:00\"", "hour 24 is not 0 to 23"},
        {"2000-01-01T00:60:00", 19, 15, "\"2000-01-01T00:60:00\"", "minute 60 is not 0 to 59"},
        {"2000-01-01T00:00:60", 19, 18, "\"2000-01-01T00:00:60\"", "second 60 is not 0 to 59"},
        {"2000-01-01T00:00:00+24:00", 25, 20, "\"2000-01-01T00:00:00+24:00\"",
         "the offset is not -23:59 to +23:59"},
        {"2038-01-19T03:14:08Z", 20, 0, "\"2038-01-19T03:14:08Z\"",
         "outside the 32-bit count of seconds, 1901-12-13T20:45:52Z to 2038-01-19T03:14:07Z"},
        {"2000-1-01", 9, 7, "\"2000-1-01\"", kPattern},
        {"2000-01-0", 9, 10, "\"2000-01-0\"", kPattern},
        /* The quoting rule: escapes, controls, a zero byte, invalid UTF-8, C1 and bidi. */
        {"a\"b\\c", 5, 1, "\"a\\\"b\\\\c\"", kPattern},
        {"\n\r\t\x1B\x7F", 5, 1, "\"\\n\\r\\t\\x1B\\x7F\"", kPattern},
        {"x\0y", 3, 1, "\"x\\x00y\"", kPattern},
        {"\xFF\xC0\xAF\xED\xA0\x80\xE2\x82", 8, 1, "\"\\xFF\\xC0\\xAF\\xED\\xA0\\x80\\xE2\\x82\"",
         kPattern},
        {"\xC2\x85\xD8\x9C\xE2\x80\x8F\xE2\x80\xAE\xE2\x81\xA9\xE2\x80\xA8", 16, 1,
         "\"\\u{0085}\\u{061C}\\u{200F}\\u{202E}\\u{2069}\\u{2028}\"", kPattern},
        {"\xC3\xA9t\xC3\xA9", 5, 1, "\"\xC3\xA9t\xC3\xA9\"", kPattern},
    };
    size_t i;
    char expected[VOSTREL_MESSAGE_CAPACITY];
    vostrel_error error;
    vostrel_iso8601_time iso;
    for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
        sprintf(expected, "bad date and time %s: %s", kCases[i].quoted, kCases[i].reason);
        expect_refusal(vostrel_parse_iso8601(kCases[i].text, kCases[i].size, &iso, &error), &error,
                       VOSTREL_ERROR_ISO8601, kCases[i].place, expected, kCases[i].reason,
                       (int)(1000 + i));
    }
    CHECK(vostrel_parse_iso8601("x", 1, &iso, NULL) == VOSTREL_ERROR_ISO8601);

    /* A megabyte of bidi controls: the message shows 64 characters and the size, and fits. */
    {
        const size_t size = 3 * 350000;
        char* text = malloc(size);
        size_t k;
        CHECK(text != NULL);
        for (k = 0; k < size; k += 3) memcpy(text + k, "\xE2\x80\xAE", 3);
        CHECK(vostrel_parse_iso8601(text, size, &iso, &error) == VOSTREL_ERROR_ISO8601);
        CHECK(error.length < VOSTREL_MESSAGE_CAPACITY && error.length == strlen(error.message));
        CHECK(strstr(error.message, "\\u{202E}\xE2\x80\xA6\" (1050000 bytes): expected") != NULL);
        CHECK(strncmp(error.message + 18 + 1 + 64 * 8, "\xE2\x80\xA6", 3) == 0);
        /* A long text of multi-byte characters is cut between characters. */
        for (k = 0; k < size; k += 3) memcpy(text + k, "\xE2\x82\xAC", 3);
        CHECK(vostrel_parse_iso8601(text, size, &iso, &error) == VOSTREL_ERROR_ISO8601);
        CHECK(strncmp(error.message + 18 + 1 + 64 * 3, "\xE2\x80\xA6\" (1050000 bytes): ", 20) ==
              0);
        free(text);
    }
}

static void test_code_pages(void) {
    vostrel_error error;
    size_t index = 99, length = 0;
    char name[VOSTREL_ENCODING_LABEL_CAPACITY];
    char out[8];
    CHECK(vostrel_encoding_count() > 10);
    CHECK(vostrel_encoding_find("Windows-1252", 12, &index, &error) == VOSTREL_OK);
    CHECK(vostrel_encoding_name(index, name) == 6 && memcmp(name, "cp1252", 6) == 0);
    CHECK(vostrel_encoding_name(0, name) == 5 && memcmp(name, "utf-8", 5) == 0);
    CHECK(vostrel_encoding_label(vostrel_encoding_count(), name) == 0);
    CHECK(vostrel_encode(index, NULL, "\xC3\xA9\xE2\x82\xAC", 5, out, sizeof out, &length,
                         &error) == VOSTREL_OK &&
          length == 2 && (unsigned char)out[0] == 0xE9 && (unsigned char)out[1] == 0x80);
    REFUSED(vostrel_encode(index, "password", "a\xE2\x98\x83", 4, out, sizeof out, &length, &error),
            VOSTREL_ERROR_UNWRITABLE, 2, "password: character 2 cannot be written in cp1252",
            "character 2 cannot be written in cp1252");
    REFUSED(vostrel_encode(index, NULL, "ab\xFF", 3, out, sizeof out, &length, &error),
            VOSTREL_ERROR_UTF8, 3,
            "text: character 3 is not UTF-8, so the text cannot be written in cp1252",
            "character 3 is not UTF-8, so the text cannot be written in cp1252");
    REFUSED(vostrel_encode(index, "name", "abcdefghij", 10, out, sizeof out, &length, &error),
            VOSTREL_ERROR_ARGUMENT, 0, "out: name takes more than 8 bytes in cp1252",
            "name takes more than 8 bytes in cp1252");
    /* A subject that is no plain name (a control, a bidirectional control, no ASCII, too long)
     * never reaches the message: the text is then just "text". */
    {
        static const char* const odd_subjects[] = {"pass\x1B[2Jword",
                                                   "pass\xE2\x80\xAEword",
                                                   "p\xC3\xA9",
                                                   "a\"b",
                                                   "",
                                                   "a_name_of_thirty_three_characters"};
        for (size_t i = 0; i < sizeof odd_subjects / sizeof odd_subjects[0]; ++i) {
            REFUSED(vostrel_encode(index, odd_subjects[i], "a\xE2\x98\x83", 4, out, sizeof out,
                                   &length, &error),
                    VOSTREL_ERROR_UNWRITABLE, 2, "text: character 2 cannot be written in cp1252",
                    "character 2 cannot be written in cp1252");
        }
        REFUSED(vostrel_encode(index, "a_name_of_thirty_two_characters_", "a\xE2\x98\x83", 4, out,
                               sizeof out, &length, &error),
                VOSTREL_ERROR_UNWRITABLE, 2,
                "a_name_of_thirty_two_characters_: character 2 cannot be written in cp1252",
                "character 2 cannot be written in cp1252");
    }
    REFUSED(vostrel_encoding_find("cp\x1B[2J", 6, &index, &error), VOSTREL_ERROR_ENCODING, 0,
            "encoding \"cp\\x1B[2J\" is not known: expected utf-8 or a code page (such as cp1252, "
            "latin1, iso-8859-2, koi8-r or shift_jis)",
            "is not known: expected utf-8 or a code page (such as cp1252, latin1, iso-8859-2, "
            "koi8-r or shift_jis)");
}

static const char kNotANumber[] =
    "is not a number: decimal, or hexadecimal after 0x, with no sign but a minus";

/* The integer a person types: each form the grammar takes and refuses, and the range's ends. */
static void test_integers(void) {
    static const struct {
        const char* text;
        int64_t min;
        uint64_t max;
        int status;
        uint64_t value; /* when read */
        size_t place;   /* when not a number */
        const char* message;
    } kCases[] = {
        {"0", 0, 9, VOSTREL_OK, 0, 0, NULL},
        {"4294967295", INT32_MIN, UINT32_MAX, VOSTREL_OK, 0xFFFFFFFFu, 0, NULL},
        {"-2147483648", INT32_MIN, UINT32_MAX, VOSTREL_OK, (uint64_t) - (int64_t)0x80000000, 0,
         NULL},
        {"0x1F", 0, 255, VOSTREL_OK, 31, 0, NULL},
        {"-0XfF", -255, 0, VOSTREL_OK, (uint64_t)-255, 0, NULL},
        {"-0", 0, 0, VOSTREL_OK, 0, 0, NULL},
        {"007", 0, 9, VOSTREL_OK, 7, 0, NULL},
        {"18446744073709551615", 0, UINT64_MAX, VOSTREL_OK, UINT64_MAX, 0, NULL},
        {"-9223372036854775808", INT64_MIN, INT64_MAX, VOSTREL_OK, 0x8000000000000000u, 0, NULL},
        {"12x", 0, 9, VOSTREL_ERROR_NUMBER, 0, 3, "challenge \"12x\" "},
        {"", 0, 9, VOSTREL_ERROR_NUMBER, 0, 1, "challenge \"\" "},
        {"-", 0, 9, VOSTREL_ERROR_NUMBER, 0, 2, "challenge \"-\" "},
        {"0x", 0, 9, VOSTREL_ERROR_NUMBER, 0, 2, "challenge \"0x\" "},
        {"+1", 0, 9, VOSTREL_ERROR_NUMBER, 0, 1, "challenge \"+1\" "},
        {" 1", 0, 9, VOSTREL_ERROR_NUMBER, 0, 1, "challenge \" 1\" "},
        {"1 ", 0, 9, VOSTREL_ERROR_NUMBER, 0, 2, "challenge \"1 \" "},
        {"--1", -9, 9, VOSTREL_ERROR_NUMBER, 0, 2, "challenge \"--1\" "},
        {"0x0x1", 0, 9, VOSTREL_ERROR_NUMBER, 0, 4, "challenge \"0x0x1\" "},
        {"1A", 0, 99, VOSTREL_ERROR_NUMBER, 0, 2, "challenge \"1A\" "},
        {"\xC3\xA9"
         "1\x1B",
         0, 9, VOSTREL_ERROR_NUMBER, 0, 1,
         "challenge \"\xC3\xA9"
         "1\\x1B\" "},
        {"4294967296", INT32_MIN, UINT32_MAX, VOSTREL_ERROR_RANGE, 0, 0,
         "challenge 4294967296 is out of range: expected -2147483648 to 4294967295"},
        {"-0x80000001", INT32_MIN, UINT32_MAX, VOSTREL_ERROR_RANGE, 0, 0,
         "challenge -2147483649 is out of range: expected -2147483648 to 4294967295"},
        {"0x10000000000000000", 0, UINT64_MAX, VOSTREL_ERROR_RANGE, 0, 0,
         "challenge 0x10000000000000000 is out of range: expected 0 to 18446744073709551615"},
        {"-1", 0, 9, VOSTREL_ERROR_RANGE, 0, 0, "challenge -1 is out of range: expected 0 to 9"},
        {"2", 3, 9, VOSTREL_ERROR_RANGE, 0, 0, "challenge 2 is out of range: expected 3 to 9"},
        {"-1", INT64_MIN, UINT64_MAX, VOSTREL_OK, UINT64_MAX, 0, NULL},
        {"0xFFFFFFFFFFFFFFFF", INT64_MIN, UINT64_MAX, VOSTREL_OK, UINT64_MAX, 0, NULL},
        {"1", 6, 5, VOSTREL_ERROR_ARGUMENT, 0, 0, "range: 6 to 5 is empty"},
    };
    size_t i;
    char expected[VOSTREL_MESSAGE_CAPACITY];
    vostrel_error error;
    for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
        uint64_t value = 12345;
        const int status =
            vostrel_parse_integer("challenge", kCases[i].text, strlen(kCases[i].text),
                                  kCases[i].min, kCases[i].max, &value, &error);
        const int line = (int)(2000 + i);
        if (kCases[i].status == VOSTREL_OK) {
            if (status != VOSTREL_OK || value != kCases[i].value) {
                fprintf(stderr, "line %d: got %d, %llu\n", line, status, (unsigned long long)value);
                ++failures;
            }
            continue;
        }
        CHECK(value == 12345);
        if (kCases[i].status == VOSTREL_ERROR_NUMBER) {
            sprintf(expected, "%s%s", kCases[i].message, kNotANumber);
            expect_refusal(status, &error, VOSTREL_ERROR_NUMBER, kCases[i].place, expected,
                           kNotANumber, line);
        } else {
            /* "challenge 2 is out of range: ...", "range: 6 to 5 is empty" */
            const char* reason = kCases[i].status == VOSTREL_ERROR_RANGE
                                     ? strstr(kCases[i].message, "is out of range")
                                     : kCases[i].message + strlen("range: ");
            expect_refusal(status, &error, kCases[i].status, 0, kCases[i].message, reason, line);
        }
    }
    /* No subject says "number"; a long text is cut as a quoted input is. */
    {
        uint64_t value = 0;
        char digits[100];
        memset(digits, '9', sizeof digits);
        REFUSED(vostrel_parse_integer(NULL, "1\"", 2, 0, 9, &value, &error), VOSTREL_ERROR_NUMBER,
                2,
                "number \"1\\\"\" is not a number: decimal, or hexadecimal after 0x, with no sign "
                "but a minus",
                kNotANumber);
        CHECK(vostrel_parse_integer(NULL, digits, sizeof digits, 0, 9, &value, &error) ==
                  VOSTREL_ERROR_RANGE &&
              strcmp(error.message + 7 + 64,
                     "\xE2\x80\xA6 (100 bytes) is out of range: expected 0 to 9") == 0);
        CHECK(vostrel_parse_integer(NULL, "x", 1, 0, 9, &value, NULL) == VOSTREL_ERROR_NUMBER);
        CHECK(vostrel_parse_integer(NULL, NULL, 0, 0, 9, &value, &error) == VOSTREL_ERROR_NUMBER &&
              error.place == 1);
        CHECK(vostrel_parse_integer(NULL, "1", 1, 0, 9, NULL, &error) == VOSTREL_ERROR_ARGUMENT);
    }
    /* A value the caller's language holds: the same sentence, in decimal. */
    REFUSED(vostrel_check_integer("flags", 1, 1, 0, UINT32_MAX, &error), VOSTREL_ERROR_RANGE, 0,
            "flags -1 is out of range: expected 0 to 4294967295",
            "is out of range: expected 0 to 4294967295");
    REFUSED(vostrel_check_integer(NULL, 0, UINT64_MAX, INT64_MIN, INT64_MAX, &error),
            VOSTREL_ERROR_RANGE, 0,
            "number 18446744073709551615 is out of range: expected -9223372036854775808 to "
            "9223372036854775807",
            "is out of range: expected -9223372036854775808 to 9223372036854775807");
    CHECK(vostrel_check_integer("x", 1, 0, 0, 0, &error) == VOSTREL_OK);
    CHECK(vostrel_check_integer("x", 1, 0x80000000u, INT32_MIN, INT32_MAX, NULL) == VOSTREL_OK);
    CHECK(vostrel_check_integer("x", 0, 0x80000000u, INT32_MIN, INT32_MAX, NULL) ==
          VOSTREL_ERROR_RANGE);
    CHECK(vostrel_check_integer("x", 0, 1, 6, 5, &error) == VOSTREL_ERROR_ARGUMENT);
}

/* The bytes of a hexadecimal text, and each refusal, as a table. */
static void test_hex_bytes(void) {
    static const struct {
        const char* text;
        size_t count; /* of bytes, or 0 for a refusal */
        const char* bytes;
        size_t place;
        const char* message;
        const char* reason;
    } kCases[] = {
        {"80 15 7b", 3, "\x80\x15\x7b", 0, NULL, NULL},
        {"0x80:15,\t0X7B\n", 3, "\x80\x15\x7b", 0, NULL, NULL},
        {"80157B00000DBB38", 8, "\x80\x15\x7b\x00\x00\x0d\xbb\x38", 0, NULL, NULL},
        {"0x1", 0, NULL, 0, "1 hexadecimal digit: a byte is two, so one is missing",
         "a byte is two, so one is missing"},
        {"80157b00000dbb3", 0, NULL, 0, "15 hexadecimal digits: a byte is two, so one is missing",
         "a byte is two, so one is missing"},
        {"80 15 7b 00 00 0d bb 3", 0, NULL, 22,
         "group 8, \"3\", is no whole bytes: a byte is two hexadecimal digits",
         "is no whole bytes: a byte is two hexadecimal digits"},
        {"8 0 1 5", 0, NULL, 1,
         "group 1, \"8\", is no whole bytes: a byte is two hexadecimal digits",
         "is no whole bytes: a byte is two hexadecimal digits"},
        {"80 0x123", 0, NULL, 6,
         "group 2, \"123\", is no whole bytes: a byte is two hexadecimal digits",
         "is no whole bytes: a byte is two hexadecimal digits"},
        /* A group that is only its 0x is named before any count of digits. */
        {"0x", 0, NULL, 1, "group 1, \"0x\", has no hexadecimal digits after its 0x",
         "has no hexadecimal digits after its 0x"},
        {"0x 80", 0, NULL, 1, "group 1, \"0x\", has no hexadecimal digits after its 0x",
         "has no hexadecimal digits after its 0x"},
        {"80 15 0X,7", 0, NULL, 7, "group 3, \"0X\", has no hexadecimal digits after its 0x",
         "has no hexadecimal digits after its 0x"},
        /* A character that is no digit is named before any count. */
        {"8 15 zz 00", 0, NULL, 6, "character 6, \"z\", is not a hexadecimal digit",
         "is not a hexadecimal digit"},
        {"\xC3\xA9\xF0\x9F\x98\x80 12", 0, NULL, 1,
         "character 1, \"\xC3\xA9\", is not a hexadecimal digit", "is not a hexadecimal digit"},
        {"12 0x\n\x01", 0, NULL, 7, "character 7, \"\\x01\", is not a hexadecimal digit",
         "is not a hexadecimal digit"},
    };
    vostrel_error error;
    size_t i;
    for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
        uint8_t out[16];
        size_t length = 99;
        const int status = vostrel_parse_hex_bytes(kCases[i].text, strlen(kCases[i].text), out,
                                                   sizeof out, &length, &error);
        if (kCases[i].message == NULL) {
            CHECK(status == VOSTREL_OK && length == kCases[i].count &&
                  memcmp(out, kCases[i].bytes, length) == 0);
        } else {
            expect_refusal(status, &error, VOSTREL_ERROR_NUMBER, kCases[i].place, kCases[i].message,
                           kCases[i].reason, (int)i);
            CHECK(length == 99);
        }
    }
    {
        uint8_t out[2];
        size_t length = 7;
        CHECK(vostrel_parse_hex_bytes(" ,: ", 4, NULL, 0, &length, &error) == VOSTREL_OK &&
              length == 0);
        REFUSED(vostrel_parse_hex_bytes("010203", 6, out, sizeof out, &length, &error),
                VOSTREL_ERROR_ARGUMENT, 0, "out: the text's 3 bytes take more than its 2",
                "the text's 3 bytes take more than its 2");
    }
}

/* The count of a record's bytes, and the records read from ISO 8601 texts. */
static void test_record_checks(void) {
    vostrel_error error;
    int32_t seconds = 5;
    vostrel_time_u t = {1, 2};
    vostrel_info fields = {0, 1, 5, 999};
    CHECK(vostrel_record_size_check("a time_u", 8, VOSTREL_TIME_U_BYTES, &error) == VOSTREL_OK);
    REFUSED(vostrel_record_size_check("a time_u", 3, VOSTREL_TIME_U_BYTES, &error),
            VOSTREL_ERROR_RANGE, 0, "a time_u: 3 bytes, expected exactly 8",
            "3 bytes, expected exactly 8");
    REFUSED(vostrel_record_size_check("a \"b\"", 1, 4, &error), VOSTREL_ERROR_RANGE, 0,
            "record: 1 byte, expected exactly 4", "1 byte, expected exactly 4");

    CHECK(vostrel_parse_time_t("2000-02-29T18:30:15+06:00", 25, &seconds, &error) == VOSTREL_OK &&
          seconds == 951827415);
    REFUSED(vostrel_parse_time_t("2000-02-29T12:30:15.5Z", 22, &seconds, &error),
            VOSTREL_ERROR_ISO8601, 20,
            "\"2000-02-29T12:30:15.5Z\" has a fraction of a second, which a time_t cannot hold: "
            "give YYYY-MM-DDTHH:MM:SS",
            "has a fraction of a second, which a time_t cannot hold: give YYYY-MM-DDTHH:MM:SS");
    REFUSED(vostrel_parse_time_t("2000-02-30T00:00:00Z", 20, &seconds, &error),
            VOSTREL_ERROR_ISO8601, 9,
            "bad date and time \"2000-02-30T00:00:00Z\": there is no day 30 in February 2000 (it "
            "has 29 days)",
            "there is no day 30 in February 2000 (it has 29 days)");
    CHECK(seconds == 951827415);

    /* The text's millis, the fields' zone and DST; a UTC text takes any fields. */
    CHECK(vostrel_parse_time_u("2000-02-29T18:30:15.123+06:00", 29, &fields, &t, &error) ==
              VOSTREL_OK &&
          t.info == (123u << 16 | 5u << 10 | 1u << 8) && t.seconds == 951827415);
    CHECK(vostrel_parse_time_u("2000-02-29T12:30:15Z", 20, &fields, &t, &error) == VOSTREL_OK &&
          t.info == (5u << 10 | 1u << 8) && t.seconds == 951827415);
    REFUSED(vostrel_parse_time_u("2000-02-29T17:30:15+05:00", 25, &fields, &t, &error),
            VOSTREL_ERROR_ISO8601, 20,
            "the moment is written at the offset +05:00, but the record's zone_hours + dst_hours "
            "is +6 hours: give the fields of that offset, or the moment in UTC",
            "the moment is written at the offset +05:00, but the record's zone_hours + dst_hours "
            "is +6 hours: give the fields of that offset, or the moment in UTC");
    fields.zone_hours = -2;
    fields.dst_hours = 0;
    REFUSED(vostrel_parse_time_u("2000-02-29T12:00:15-00:30", 25, &fields, &t, &error),
            VOSTREL_ERROR_ISO8601, 20,
            "the moment is written at the offset -00:30, but the record's zone_hours + dst_hours "
            "is -2 hours: give the fields of that offset, or the moment in UTC",
            "the moment is written at the offset -00:30, but the record's zone_hours + dst_hours "
            "is -2 hours: give the fields of that offset, or the moment in UTC");
    fields.zone_hours = 32;
    REFUSED(vostrel_parse_time_u("2000-02-29T12:30:15Z", 20, &fields, &t, &error),
            VOSTREL_ERROR_FIELD, 0, "zone_hours 32 out of range [-32:31]", "out of range [-32:31]");
    CHECK(t.info == (5u << 10 | 1u << 8));
}

int main(void) {
    test_version_and_bytes();
    test_keys();
    test_null_pointers();
    test_digests_and_passwords();
    test_time();
    test_iso8601_refusals();
    test_code_pages();
    test_integers();
    test_hex_bytes();
    test_record_checks();
    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    puts("the C API passed every check");
    return 0;
}
