/* A peer of the C API (vostrel/vostrel.h) as a user writes one in C99: built with pkg-config
 * vostrel and with CMake's vostrel::vostrel against the installed library. It checks a client's
 * login answer, packs and reads the time records, reads and writes ISO 8601 texts and prints a
 * refusal's sentence as the library writes it, each against a published or hand-worked value.
 * It prints one result a line; tests/consumers/capi_ctypes.py prints the same lines through
 * ctypes, and the two outputs must agree. */
#include <stdio.h>
#include <string.h>

#include <vostrel/vostrel.h>

static int failures = 0;

static void expect(int ok, const char* what) {
    if (!ok) {
        printf("FAIL %s\n", what);
        ++failures;
    }
}

static void print_bytes(const char* what, const uint8_t* bytes, size_t size) {
    size_t i;
    printf("%s ", what);
    for (i = 0; i < size; ++i) printf("%02x", bytes[i]);
    printf("\n");
}

/* A refusal: its status, kind and place, its sentence and where the reason begins in it. */
static void print_refusal(const char* what, int status, const vostrel_error* error) {
    printf("%s: status %d kind %d place %lu\n", what, status, error->kind,
           (unsigned long)error->place);
    printf("%s: %s\n", what, error->message);
    printf("%s reason: %s\n", what, error->message + error->reason_at);
    expect(status != VOSTREL_OK && error->kind == status, "the record's kind is the status");
    expect(error->length == strlen(error->message) && error->reason_at < error->length,
           "the record's length and reason");
}

int main(void) {
    /* The published login answer of alice, secret and challenge 0x1234ABCD, keyed and not. */
    static const char keyed[] = "37c317636745000a26cc7390ec6ebffd";
    static const char unkeyed[] = "6c4484351fe04fb914ba86170581bedb";
    /* 2000-02-29T00:00:00Z, the record's info word of flags 0x80, DST 1 h, zone +5 h, 123 ms. */
    static const int32_t leap_day = 951782400;
    static const uint32_t info_word = 0x007B1580u;
    const uint64_t bigtime = ((uint64_t)leap_day * 1000 + 123) << 16 | 0x1580;
    uint8_t key[VOSTREL_KEY_BYTES], other[VOSTREL_KEY_BYTES], bytes[VOSTREL_TIME_U_BYTES];
    char text[VOSTREL_DIGEST_TEXT_CHARS], key_text[VOSTREL_KEY_TEXT_CHARS];
    char iso[VOSTREL_ISO8601_CAPACITY];
    size_t length = 0;
    vostrel_error error;
    vostrel_info info;
    vostrel_time_u time, back;
    vostrel_iso8601_time moment;
    uint32_t word = 0;
    uint64_t big = 0;
    int status;

    expect(strcmp(vostrel_version(), VOSTREL_VERSION_STRING) == 0 &&
               vostrel_version_number() == VOSTREL_VERSION_NUMBER,
           "the library's version is the header's");
    printf("version %s\n", vostrel_version());

    /* The strict key, and its text back. */
    status = vostrel_key_parse("0123456789ab", 12, key, &error);
    vostrel_key_text(key, key_text);
    printf("key %d %.12s\n", status, key_text);
    expect(status == VOSTREL_OK && memcmp(key_text, "0123456789AB", 12) == 0, "key_parse");
    memcpy(other, key, sizeof key);
    status = vostrel_key_parse("0123456789AX", 12, other, &error);
    print_refusal("key refused", status, &error);
    expect(status == VOSTREL_ERROR_KEY && error.place == 12 &&
               strstr(error.message, "0123456789AX") == NULL && memcmp(other, key, sizeof key) == 0,
           "a refused key: named by its place, never repeated, nothing written");

    /* The login answer, and a peer's verification of it. */
    status = vostrel_login_answer("alice", 5, "secret", 6, 0x1234ABCDu, key,
                                  VOSTREL_DEFAULT_VERSION, text, &error);
    printf("login %d %.32s\n", status, text);
    expect(status == VOSTREL_OK && memcmp(text, keyed, 32) == 0, "keyed login answer");
    status = vostrel_login_answer("alice", 5, "secret", 6, 0x1234ABCDu, NULL,
                                  VOSTREL_DEFAULT_VERSION, text, NULL);
    printf("login without key %d %.32s\n", status, text);
    expect(status == VOSTREL_OK && memcmp(text, unkeyed, 32) == 0, "login answer");
    {
        int right = vostrel_verify_login_answer("alice", 5, "secret", 6, 0x1234ABCDu, key,
                                                VOSTREL_DEFAULT_VERSION, keyed, 32, &error);
        int wrong_password = vostrel_verify_login_answer("alice", 5, "wrong", 5, 0x1234ABCDu, key,
                                                         VOSTREL_DEFAULT_VERSION, keyed, 32, NULL);
        int wrong_answer = vostrel_verify_login_answer("alice", 5, "secret", 6, 0x1234ABCDu, key,
                                                       VOSTREL_DEFAULT_VERSION, unkeyed, 32, NULL);
        printf("verify right %d, wrong password %d, wrong answer %d\n", right, wrong_password,
               wrong_answer);
        expect(right == VOSTREL_OK && wrong_password == VOSTREL_ERROR_MISMATCH &&
                   wrong_answer == VOSTREL_ERROR_MISMATCH,
               "verify");
    }
    status = vostrel_verify_login_answer("alice", 5, "secret", 6, 0x1234ABCDu, key,
                                         VOSTREL_DEFAULT_VERSION, "37C31763", 8, &error);
    print_refusal("answer refused", status, &error);
    expect(status == VOSTREL_ERROR_ANSWER, "a text that is no answer");
    vostrel_wipe(key, sizeof key);
    vostrel_wipe(other, sizeof other);

    /* The info word, both ways, and a field beyond its bits. */
    info.flags = VOSTREL_GOTO_FLAG;
    info.dst_hours = 1;
    info.zone_hours = 5;
    info.millis = 123;
    status = vostrel_info_pack(&info, &word, &error);
    printf("info pack %d 0x%08lX offset %d\n", status, (unsigned long)word,
           (int)vostrel_info_offset_hours(&info));
    expect(status == VOSTREL_OK && word == info_word && vostrel_info_offset_hours(&info) == 6,
           "info_pack");
    memset(&info, 0, sizeof info);
    vostrel_info_unpack(info_word, &info);
    expect(info.flags == 0x80 && info.dst_hours == 1 && info.zone_hours == 5 && info.millis == 123,
           "info_unpack");
    info.dst_hours = 4;
    status = vostrel_info_pack(&info, &word, &error);
    print_refusal("info refused", status, &error);
    expect(status == VOSTREL_ERROR_FIELD && word == info_word, "a field beyond its bits");

    /* The time_u record as bytes, in its own order and in network order. */
    time.info = info_word;
    time.seconds = leap_day;
    vostrel_time_u_to_bytes(time, 1, bytes);
    print_bytes("time_u little-endian", bytes, sizeof bytes);
    expect(memcmp(bytes, "\x80\x15\x7B\x00\x00\x0C\xBB\x38", 8) == 0, "time_u bytes");
    back = vostrel_time_u_from_bytes(bytes, 1);
    expect(back.info == time.info && back.seconds == time.seconds, "time_u from bytes");
    vostrel_time_u_to_bytes(time, 0, bytes);
    print_bytes("time_u network order", bytes, sizeof bytes);
    expect(memcmp(bytes, "\x00\x7B\x15\x80\x38\xBB\x0C\x00", 8) == 0, "time_u network bytes");
    printf("time_u local seconds %ld\n", (long)vostrel_time_u_local_seconds(time));
    expect(vostrel_time_u_local_seconds(time) == leap_day + 6 * 3600, "local seconds");

    /* The bigtime of the same moment. */
    back = vostrel_bigtime_to_time_u(bigtime);
    printf("bigtime 0x%016llX seconds %ld millis %lu time_u 0x%08lX %ld\n",
           (unsigned long long)bigtime, (long)vostrel_bigtime_seconds(bigtime),
           (unsigned long)vostrel_bigtime_millis(bigtime), (unsigned long)back.info,
           (long)back.seconds);
    expect(vostrel_bigtime_whole_seconds(bigtime) == (uint64_t)leap_day &&
               vostrel_bigtime_millis(bigtime) == 123 && back.info == time.info &&
               back.seconds == time.seconds,
           "bigtime");
    status = vostrel_bigtime_from_moment(leap_day, 123, 0x1580, &big, &error);
    expect(status == VOSTREL_OK && big == bigtime, "bigtime_from_moment");
    vostrel_bigtime_to_bytes(bigtime, 1, bytes);
    print_bytes("bigtime little-endian", bytes, sizeof bytes);
    expect(vostrel_bigtime_from_bytes(bytes, 1) == bigtime && bytes[0] == 0x80 && bytes[1] == 0x15,
           "bigtime bytes");

    /* ISO 8601 out and in. */
    status = vostrel_format_iso8601_utc(leap_day, 123, iso, &length, &error);
    printf("utc %d %.*s\n", status, (int)length, iso);
    expect(status == VOSTREL_OK && length == 24 && memcmp(iso, "2000-02-29T00:00:00.123Z", 24) == 0,
           "format_iso8601_utc");
    status = vostrel_format_iso8601_local(time, 1, iso, &length, &error);
    printf("local %d %.*s\n", status, (int)length, iso);
    expect(status == VOSTREL_OK && length == 29 &&
               memcmp(iso, "2000-02-29T06:00:00.123+06:00", 29) == 0,
           "format_iso8601_local");
    status = vostrel_parse_iso8601("2000-02-29T12:30:15.5+01:00", 27, &moment, &error);
    printf("parse %d seconds %ld millis %ld offset %ld %ld\n", status, (long)moment.seconds,
           (long)moment.millis, (long)moment.has_offset, (long)moment.offset_minutes);
    expect(status == VOSTREL_OK && moment.seconds == 951827415 - 3600 && moment.millis == 500 &&
               moment.has_offset == 1 && moment.offset_minutes == 60,
           "parse_iso8601");
    status = vostrel_parse_goto_time("2000-02-29 12:30:15Z", 20, &back, &error);
    printf("goto %d 0x%08lX %ld\n", status, (unsigned long)back.info, (long)back.seconds);
    expect(status == VOSTREL_OK && back.info == VOSTREL_GOTO_FLAG && back.seconds == 951827415,
           "parse_goto_time");

    /* A refusal, in the library's words: the sentence every surface gives. */
    moment.seconds = 7;
    status = vostrel_parse_iso8601("2000-13-01T00:00:00", 19, &moment, &error);
    print_refusal("iso8601 refused", status, &error);
    expect(status == VOSTREL_ERROR_ISO8601 && error.place == 6 && moment.seconds == 7 &&
               strstr(error.message, "\"2000-13-01T00:00:00\"") != NULL &&
               strcmp(error.message + error.reason_at, "month 13 is not 1 to 12") == 0,
           "a refused text: quoted, and the reason after it; nothing written");
    status = vostrel_parse_iso8601("2000-02-30\x1b[2J", 14, &moment, &error);
    print_refusal("iso8601 escape refused", status, &error);
    expect(status == VOSTREL_ERROR_ISO8601 && strchr(error.message, '\x1b') == NULL,
           "a control character is escaped in the sentence");

    printf("%s\n", failures == 0 ? "capi peer: all checks passed" : "capi peer: FAILED");
    return failures == 0 ? 0 : 1;
}
