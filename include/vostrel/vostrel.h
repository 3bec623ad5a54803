/* The C API of VostrelLib: the contract every other surface stands on.
 *
 * The same core as the fourteen exports of VostrelLib.h, for peers, tools and every language that
 * binds C: the password strings and their verifier, the strict and the lenient key, the keyed
 * digest, the time records, ISO 8601 texts and the code pages, by name.
 *
 * The conventions, as zlib and libsodium have them:
 * - Nothing is allocated. Every result goes into memory the caller owns, of a size this header
 *   gives; texts come with their lengths (a text need not end with a zero byte) and results
 *   that are texts are not zero-terminated unless said.
 * - A call that can refuse returns an int: VOSTREL_OK (0), or the kind of refusal, and, when the
 *   caller passes an error record (it may pass NULL), fills it with the kind, the place and the
 *   one sentence that says why. Every surface gives that sentence as it is. A refused call
 *   leaves its results as they were.
 * - No call keeps state between calls; the one state, a streaming digest's, is the caller's.
 * - Secrets (passwords, names in the joined form, keys, digests and their texts) are handled in
 *   time that depends only on their lengths (vostrel_encode aside); what a call leaves on the
 *   stack of them is wiped. A refusal's record for a malformed key or answer says what is wrong
 *   and where, which the call reads the text to find; with a NULL record it does not.
 *   vostrel_wipe wipes the caller's own copies.
 *
 *   uint8_t key[VOSTREL_KEY_BYTES];
 *   char answer[VOSTREL_DIGEST_TEXT_CHARS];
 *   vostrel_error error;
 *   if (vostrel_key_parse("0123456789AB", 12, key, &error) != VOSTREL_OK ||
 *       vostrel_login_answer("alice", 5, "secret", 6, 0x1234ABCD, key,
 *                            VOSTREL_DEFAULT_VERSION, answer, &error) != VOSTREL_OK)
 *       fprintf(stderr, "%s\n", error.message);
 *
 * C99 or later, and C++ unchanged. */
#ifndef VOSTREL_VOSTREL_H
#define VOSTREL_VOSTREL_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) || !defined(__GNUC__)
#define VOSTREL_C_API
#else
#define VOSTREL_C_API __attribute__((__visibility__("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Version ------------------------------------------------------------------------------ */

/* The version of this header; vostrel_version() gives the library's, which a program may
 * compare with it at run time (as zlib's zlibVersion() and ZLIB_VERSION). */
#define VOSTREL_VERSION_MAJOR 1
#define VOSTREL_VERSION_MINOR 0
#define VOSTREL_VERSION_PATCH 0
#define VOSTREL_VERSION_STRING "1.0.0"
/* MAJOR * 10000 + MINOR * 100 + PATCH: 10000 */
#define VOSTREL_VERSION_NUMBER \
    (VOSTREL_VERSION_MAJOR * 10000 + VOSTREL_VERSION_MINOR * 100 + VOSTREL_VERSION_PATCH)

/* "1.0.0": the library's VOSTREL_VERSION_STRING, zero-terminated, never freed. */
VOSTREL_C_API const char* vostrel_version(void);
/* The library's VOSTREL_VERSION_NUMBER. */
VOSTREL_C_API int vostrel_version_number(void);

/* ---- Refusals ----------------------------------------------------------------------------- */

/* What a call returns: VOSTREL_OK, or the kind of refusal. */
enum {
    VOSTREL_OK = 0,
    VOSTREL_ERROR_ARGUMENT = 1,    /* a null pointer for a result or a text, too small a buffer,
                                      an encoding index beyond the count, an empty range */
    VOSTREL_ERROR_NAME = 2,        /* a name that holds a zero byte, where the version reads it */
    VOSTREL_ERROR_PASSWORD = 3,    /* a password that holds a zero byte */
    VOSTREL_ERROR_KEY = 4,         /* a key text that gives no key */
    VOSTREL_ERROR_ANSWER = 5,      /* a text that is no answer (32 lower-case hexadecimal digits) */
    VOSTREL_ERROR_MISMATCH = 6,    /* verify: a well-formed answer that is not the right one */
    VOSTREL_ERROR_FIELD = 7,       /* a record's field beyond what its bits hold */
    VOSTREL_ERROR_ISO8601 = 8,     /* a text that is no ISO 8601 time the library reads */
    VOSTREL_ERROR_RANGE = 9,       /* a moment or value beyond what the result can hold, or
                                      bytes that are not a record's count */
    VOSTREL_ERROR_ENCODING = 10,   /* an encoding's name the library does not know */
    VOSTREL_ERROR_UNWRITABLE = 11, /* a character the encoding has no bytes for */
    VOSTREL_ERROR_UTF8 = 12,       /* a text that is not valid UTF-8 where UTF-8 is read */
    VOSTREL_ERROR_NUMBER = 13      /* a text that is no integer as vostrel_parse_integer reads,
                                      or no bytes as vostrel_parse_hex_bytes reads */
};

/* The longest sentence, with its zero byte. An input is quoted in it by one rule: between double
 * quotes, with control characters, invalid UTF-8, a zero byte and the bidirectional controls
 * escaped, and a long input shown as its first 64 characters, "…" and its length in bytes
 * after the quotes. A secret (a password, a key) is never quoted: its sentence says only what
 * is wrong and where. */
#define VOSTREL_MESSAGE_CAPACITY 768

/* What a refused call says. */
typedef struct vostrel_error {
    int kind; /* the status the call returned */
    /* The 1-based character of the input that is at fault (one past its last when the input ends
     * too soon), or 0 for none. Characters are counted as UTF-8 is read: each well-formed
     * sequence is one, and so is each byte that starts none (a stray continuation byte
     * included). The lenient key counts bytes, as the DLL reads its twelve. */
    size_t place;
    /* Where in message the reason begins: the sentence without the subject and the quoted input
     * ("month 13 is not 1 to 12"); it runs to the end of the message. */
    size_t reason_at;
    size_t length;                          /* the message's length, without its zero byte */
    char message[VOSTREL_MESSAGE_CAPACITY]; /* UTF-8, zero-terminated */
} vostrel_error;

/* ---- Password strings --------------------------------------------------------------------- */

#define VOSTREL_KEY_BYTES 6
#define VOSTREL_KEY_TEXT_CHARS 12
#define VOSTREL_DIGEST_BYTES 16
#define VOSTREL_DIGEST_TEXT_CHARS 32
/* The version above which the credential text is the upper-cased name joined with the
 * upper-cased password; at or below it, the password alone. */
#define VOSTREL_JOINED_FORM_ABOVE 0x104000
/* The version a current client sends, the default of every binding and the tool. */
#define VOSTREL_DEFAULT_VERSION 0x104001

/* Overwrites size bytes with zeros in a way the compiler cannot drop. */
VOSTREL_C_API void vostrel_wipe(void* data, size_t size);
/* 1 when the size bytes at a and b are equal, else 0, in time that depends only on size. */
VOSTREL_C_API int vostrel_equal(const void* a, const void* b, size_t size);

/* Whether a version's credential text is the joined form (1) or the password alone (0). */
VOSTREL_C_API int vostrel_is_joined_form(int32_t version);

/* The key: exactly twelve hexadecimal digits, either case, into key. VOSTREL_ERROR_KEY for any
 * other text, with the count of characters or the first character that is no digit. */
VOSTREL_C_API int vostrel_key_parse(const char* text, size_t size, uint8_t key[VOSTREL_KEY_BYTES],
                                    vostrel_error* error);
/* The exports' lenient reading of the first twelve characters (any characters). VOSTREL_ERROR_KEY
 * when there are fewer than twelve or a zero byte stands among them, where the DLL reads no key. */
VOSTREL_C_API int vostrel_key_parse_lenient(const char* text, size_t size,
                                            uint8_t key[VOSTREL_KEY_BYTES], vostrel_error* error);
/* Twelve upper-case hexadecimal digits, which both readings take back unchanged. */
VOSTREL_C_API void vostrel_key_text(const uint8_t key[VOSTREL_KEY_BYTES],
                                    char text[VOSTREL_KEY_TEXT_CHARS]);

/* The password strings. key is VOSTREL_KEY_BYTES bytes, or NULL for none; the name is read
 * only in the joined form. VOSTREL_ERROR_NAME or VOSTREL_ERROR_PASSWORD for a text that holds a
 * zero byte, which no client can send. */
VOSTREL_C_API int vostrel_change_string(const char* name, size_t name_size, const char* password,
                                        size_t password_size, const uint8_t* key, int32_t version,
                                        char text[VOSTREL_DIGEST_TEXT_CHARS], vostrel_error* error);
VOSTREL_C_API int vostrel_login_answer(const char* name, size_t name_size, const char* password,
                                       size_t password_size, uint32_t challenge, const uint8_t* key,
                                       int32_t version, char text[VOSTREL_DIGEST_TEXT_CHARS],
                                       vostrel_error* error);
/* VOSTREL_OK when answer is the client's correct answer; VOSTREL_ERROR_MISMATCH for any other
 * answer text, VOSTREL_ERROR_ANSWER for a text that is no answer at all, and the refusals of
 * vostrel_login_answer. The comparison takes the same time wherever the texts differ. */
VOSTREL_C_API int vostrel_verify_login_answer(const char* name, size_t name_size,
                                              const char* password, size_t password_size,
                                              uint32_t challenge, const uint8_t* key,
                                              int32_t version, const char* answer,
                                              size_t answer_size, vostrel_error* error);
/* VOSTREL_OK when text is 32 lower-case hexadecimal digits, as a client sends an answer or a
 * change string; VOSTREL_ERROR_ANSWER otherwise, with the count of characters or the first
 * character at fault (the text is not repeated). */
VOSTREL_C_API int vostrel_check_answer_text(const char* text, size_t size, vostrel_error* error);

/* ---- The keyed digest --------------------------------------------------------------------- */

/* The keyed MD5 digest of any bytes (key NULL for none), as bytes or as lower-case text. */
VOSTREL_C_API void vostrel_digest(const void* data, size_t size, const uint8_t* key,
                                  uint8_t digest[VOSTREL_DIGEST_BYTES]);
VOSTREL_C_API void vostrel_digest_text(const void* data, size_t size, const uint8_t* key,
                                       char text[VOSTREL_DIGEST_TEXT_CHARS]);
/* The bytes of a digest text; VOSTREL_ERROR_ANSWER when text is not 32 lower-case hexadecimal
 * digits. */
VOSTREL_C_API int vostrel_digest_text_bytes(const char* text, size_t size,
                                            uint8_t digest[VOSTREL_DIGEST_BYTES],
                                            vostrel_error* error);

/* The digest of an input that arrives in pieces: a state the caller owns, copied freely (a copy
 * goes on independently). init, any number of updates, then final, which wipes the state. */
typedef struct vostrel_digest_state {
    uint64_t opaque[11];
} vostrel_digest_state;
VOSTREL_C_API void vostrel_digest_init(vostrel_digest_state* state, const uint8_t* key);
VOSTREL_C_API void vostrel_digest_update(vostrel_digest_state* state, const void* data,
                                         size_t size);
VOSTREL_C_API void vostrel_digest_final(vostrel_digest_state* state,
                                        uint8_t digest[VOSTREL_DIGEST_BYTES]);
VOSTREL_C_API void vostrel_digest_final_text(vostrel_digest_state* state,
                                             char text[VOSTREL_DIGEST_TEXT_CHARS]);

/* ---- Time --------------------------------------------------------------------------------- */

/* A broken-down time in everyday terms (not struct tm's offsets). */
typedef struct vostrel_civil {
    int32_t year;    /* e.g. 2000 */
    int32_t month;   /* [1:12] */
    int32_t day;     /* [1:31] */
    int32_t hour;    /* [0:23] */
    int32_t minute;  /* [0:59] */
    int32_t second;  /* [0:59] */
    int32_t weekday; /* [0:6], 0 is Sunday; ignored when converting to seconds */
    int32_t yearday; /* [0:365]; ignored when converting to seconds */
} vostrel_civil;

/* The UTC breakdown of a signed 32-bit count of seconds since 1970, and back; fields need not be
 * normalised, results wrap modulo 2^32. */
VOSTREL_C_API void vostrel_civil_from_seconds(int32_t seconds, vostrel_civil* civil);
VOSTREL_C_API int32_t vostrel_seconds_from_civil(const vostrel_civil* civil);

/* The fields of a time_u info word; a bigtime's low 16 bits carry flags, dst and zone. */
typedef struct vostrel_info {
    uint32_t flags;     /* [0:255]; VOSTREL_GOTO_FLAG marks a goto time */
    uint32_t dst_hours; /* [0:3] */
    int32_t zone_hours; /* [-32:31] */
    uint32_t millis;    /* [0:999] for a moment; a word from a capture may carry up to 65535 */
} vostrel_info;
#define VOSTREL_GOTO_FLAG 0x80u
#define VOSTREL_INFO_WORD_BYTES 4
#define VOSTREL_TIME_U_BYTES 8
#define VOSTREL_BIGTIME_BYTES 8

/* Every field as the word holds it. */
VOSTREL_C_API void vostrel_info_unpack(uint32_t word, vostrel_info* info);
/* The word of the fields; VOSTREL_ERROR_FIELD, naming the field and its range, for a field
 * beyond what its bits hold. */
VOSTREL_C_API int vostrel_info_pack(const vostrel_info* info, uint32_t* word, vostrel_error* error);
/* How far local time runs ahead of UTC: zone_hours + dst_hours. */
VOSTREL_C_API int32_t vostrel_info_offset_hours(const vostrel_info* info);

/* The 8-byte record: an info word and UTC seconds. */
typedef struct vostrel_time_u {
    uint32_t info;
    int32_t seconds;
} vostrel_time_u;

/* UTC seconds plus the zone and DST hours, wrapping modulo 2^32. */
VOSTREL_C_API int32_t vostrel_time_u_local_seconds(vostrel_time_u time);
/* The goto time of a UTC date and time (info VOSTREL_GOTO_FLAG), as GetSwappedGotoTime builds. */
VOSTREL_C_API vostrel_time_u vostrel_goto_time(const vostrel_civil* utc);

/* A bigtime: milliseconds since 1970 shifted left by 16, an info word's low half below. */
/* The whole seconds since 1970, which may pass 32 bits. */
VOSTREL_C_API uint64_t vostrel_bigtime_whole_seconds(uint64_t bigtime);
/* The low 32 bits of the whole seconds, as a time_t, and the millis [0:999]. */
VOSTREL_C_API int32_t vostrel_bigtime_seconds(uint64_t bigtime);
VOSTREL_C_API uint32_t vostrel_bigtime_millis(uint64_t bigtime);
/* The time_u that bigtime_to_time_u gives. */
VOSTREL_C_API vostrel_time_u vostrel_bigtime_to_time_u(uint64_t bigtime);
/* The bigtime of a moment (whole seconds since 1970 and millis [0:999]) and the low 16 bits of
 * an info word; VOSTREL_ERROR_RANGE for a moment a bigtime cannot hold, VOSTREL_ERROR_FIELD for
 * millis above 999 or bits above the low 16. */
VOSTREL_C_API int vostrel_bigtime_from_moment(int64_t seconds, uint32_t millis, uint32_t low_bits,
                                              uint64_t* bigtime, vostrel_error* error);

/* The records as bytes, in either order (little_endian 1 for the records' own, 0 for network
 * order): the info word first, then the seconds. */
VOSTREL_C_API void vostrel_time_u_to_bytes(vostrel_time_u time, int little_endian,
                                           uint8_t bytes[VOSTREL_TIME_U_BYTES]);
VOSTREL_C_API vostrel_time_u vostrel_time_u_from_bytes(const uint8_t bytes[VOSTREL_TIME_U_BYTES],
                                                       int little_endian);
VOSTREL_C_API void vostrel_bigtime_to_bytes(uint64_t bigtime, int little_endian,
                                            uint8_t bytes[VOSTREL_BIGTIME_BYTES]);
VOSTREL_C_API uint64_t vostrel_bigtime_from_bytes(const uint8_t bytes[VOSTREL_BIGTIME_BYTES],
                                                  int little_endian);
/* VOSTREL_OK when size, the count of bytes a caller holds for a record, is the expected count
 * (VOSTREL_TIME_U_BYTES, say), before it calls a from_bytes function; VOSTREL_ERROR_RANGE
 * otherwise: "a time_u: 3 bytes, expected exactly 8". subject names the record, as the caller
 * names it (printable ASCII, at most 32 characters); NULL, or any other subject, says "record". */
VOSTREL_C_API int vostrel_record_size_check(const char* subject, size_t size, size_t expected,
                                            vostrel_error* error);

/* ---- ISO 8601 ----------------------------------------------------------------------------- */

/* The longest text the format calls write: "2000-02-29T18:30:15.123+06:00" and room to spare. */
#define VOSTREL_ISO8601_CAPACITY 32
#define VOSTREL_NO_MILLIS (-1)

/* "2000-02-29T12:30:15Z", with ".123" when millis is not VOSTREL_NO_MILLIS, into text; its
 * length into *length. VOSTREL_ERROR_FIELD for millis beyond 0 to 999. */
VOSTREL_C_API int vostrel_format_iso8601_utc(int32_t seconds, int32_t millis,
                                             char text[VOSTREL_ISO8601_CAPACITY], size_t* length,
                                             vostrel_error* error);
/* The local time a time_u denotes, with its offset ("2000-02-29T18:30:15.123+06:00"), with the
 * record's millis when with_millis is 1, to the whole second when 0. VOSTREL_ERROR_FIELD for
 * millis above 999 (with_millis 1), VOSTREL_ERROR_RANGE for an offset RFC 3339 cannot write. */
VOSTREL_C_API int vostrel_format_iso8601_local(vostrel_time_u time, int with_millis,
                                               char text[VOSTREL_ISO8601_CAPACITY], size_t* length,
                                               vostrel_error* error);
/* Whether an offset of whole hours has an ISO 8601 text (RFC 3339 writes -23:59 to +23:59). */
VOSTREL_C_API int vostrel_iso8601_offset_writable(int32_t offset_hours);

/* A moment read from an ISO 8601 text. */
typedef struct vostrel_iso8601_time {
    int32_t seconds;        /* UTC */
    int32_t millis;         /* VOSTREL_NO_MILLIS when the text has no fraction */
    int32_t has_offset;     /* 1 when the text has +HH:MM or -HH:MM */
    int32_t offset_minutes; /* 0 without one */
} vostrel_iso8601_time;

/* Reads "YYYY-MM-DDTHH:MM:SS", then optionally a fraction of one to three digits, then "Z" or an
 * offset "+HH:MM"/"-HH:MM" (none means UTC); a space or 't' may stand for the T, 'z' for the Z.
 * The moment must be a real date and time within the 32-bit count of seconds. VOSTREL_ERROR_ISO8601
 * naming the text and what is wrong with it otherwise. */
VOSTREL_C_API int vostrel_parse_iso8601(const char* text, size_t size, vostrel_iso8601_time* time,
                                        vostrel_error* error);
/* The goto time of such a text; VOSTREL_ERROR_ISO8601 also for a fraction (".000" too), which a
 * goto time cannot hold. */
VOSTREL_C_API int vostrel_parse_goto_time(const char* text, size_t size, vostrel_time_u* time,
                                          vostrel_error* error);

/* The time_t of such a text; VOSTREL_ERROR_ISO8601 also for a fraction (".000" too), which a
 * time_t cannot hold. */
VOSTREL_C_API int vostrel_parse_time_t(const char* text, size_t size, int32_t* seconds,
                                       vostrel_error* error);
/* The time_u of such a text, with the flags, dst_hours and zone_hours of fields (its millis are
 * not read: the record's are the text's fraction, 0 without one). VOSTREL_ERROR_FIELD for a
 * field beyond its bits, as vostrel_info_pack; VOSTREL_ERROR_ISO8601 also for a text written at
 * an offset that is not zone_hours + dst_hours (a moment in UTC, with Z or no zone, takes any
 * fields), so that the record never denotes another local time than the text's. */
VOSTREL_C_API int vostrel_parse_time_u(const char* text, size_t size, const vostrel_info* fields,
                                       vostrel_time_u* time, vostrel_error* error);

/* ---- Hexadecimal bytes -------------------------------------------------------------------- */

/* The bytes of a hexadecimal text as a capture is pasted: pairs of digits of either case, in
 * groups separated by spaces, tabs, line breaks, colons or commas ("80 15 7b", "80:15:7B",
 * "0x80157b"), 0x or 0X allowed before each group. When there is more than one group, each
 * holds whole bytes: single digits apart ("8 0 1 5") are refused, not joined. The bytes go into
 * out[0, capacity), their count into *length; size / 2 bytes are always enough.
 * VOSTREL_ERROR_NUMBER for a character that is no digit (quoted, with its place), a group that is
 * only its 0x (quoted, with its place), a group that is no whole bytes (quoted, with the place
 * of its first digit) or an odd count of digits; an empty text is no bytes;
 * VOSTREL_ERROR_ARGUMENT when the bytes take more than capacity. */
VOSTREL_C_API int vostrel_parse_hex_bytes(const char* text, size_t size, uint8_t* out,
                                          size_t capacity, size_t* length, vostrel_error* error);

/* ---- Integers ---------------------------------------------------------------------------- */

/* The integer a person typed, as every surface reads one: decimal, or hexadecimal after 0x or 0X,
 * with one optional leading minus and nothing else (no plus, no space, no second 0x, no empty
 * digits), in [min, max], into *value as its 64 bits (a negative value as the two's complement of
 * its int64). subject names the number in the sentence of a refusal, as the caller's own
 * parameter is named ("challenge"; as for vostrel_encode); NULL says "number". VOSTREL_ERROR_NUMBER
 * for a text that is no integer, quoting it, with the place of its first character that does not
 * fit; VOSTREL_ERROR_RANGE for one outside the range, in decimal ("challenge 4294967296 is out of
 * range: expected -2147483648 to 4294967295"), or as typed beyond 64 bits; VOSTREL_ERROR_ARGUMENT
 * for an empty range. A range below 0 and above INT64_MAX is a 64-bit word given signed or
 * unsigned ([INT64_MIN, UINT64_MAX]): two values then give the same bits. */
VOSTREL_C_API int vostrel_parse_integer(const char* subject, const char* text, size_t size,
                                        int64_t min, uint64_t max, uint64_t* value,
                                        vostrel_error* error);
/* VOSTREL_OK when the value of a sign (negative 1 for below zero) and a magnitude lies in
 * [min, max]: for a binding whose language holds the integer itself. VOSTREL_ERROR_RANGE with
 * the same sentence as vostrel_parse_integer's, the value in decimal; VOSTREL_ERROR_ARGUMENT for
 * an empty range. */
VOSTREL_C_API int vostrel_check_integer(const char* subject, int negative, uint64_t magnitude,
                                        int64_t min, uint64_t max, vostrel_error* error);

/* ---- Code pages --------------------------------------------------------------------------- */

/* The encodings names and passwords are written in: 0 is UTF-8, then each code page. */
#define VOSTREL_ENCODING_LABEL_CAPACITY 48
VOSTREL_C_API size_t vostrel_encoding_count(void);
/* The encoding of a name ("utf-8", "cp1252", "windows-1252", "latin1", "koi8-r"...; case is
 * ignored) into *index; VOSTREL_ERROR_ENCODING for any other. */
VOSTREL_C_API int vostrel_encoding_find(const char* name, size_t size, size_t* index,
                                        vostrel_error* error);
/* The name ("cp1252") or the label ("cp932 (shift_jis)") of an encoding: its length, or 0 for an
 * index beyond the count. Not zero-terminated. */
VOSTREL_C_API size_t vostrel_encoding_name(size_t index,
                                           char text[VOSTREL_ENCODING_LABEL_CAPACITY]);
VOSTREL_C_API size_t vostrel_encoding_label(size_t index,
                                            char text[VOSTREL_ENCODING_LABEL_CAPACITY]);
/* A UTF-8 text in an encoding, into out[0, capacity), its size into *length.
 * VOSTREL_ERROR_UTF8 for a text that is not valid UTF-8, VOSTREL_ERROR_UNWRITABLE naming the
 * first character the encoding has no bytes for, VOSTREL_ERROR_ARGUMENT when out is too small;
 * when either stops the writing, out[0, capacity) is wiped, as it may hold part of a password
 * (every other refusal leaves out as it was). subject names the text in the sentence of a
 * refusal, as the caller's own parameter is named ("name", "password": printable ASCII, at most
 * 32 characters); NULL, or any other subject, says "text". The place of the character at
 * fault is given; the text itself is never quoted. Not in constant time: the UTF-8 check and
 * the table of the code page follow the characters. */
VOSTREL_C_API int vostrel_encode(size_t index, const char* subject, const char* text, size_t size,
                                 char* out, size_t capacity, size_t* length, vostrel_error* error);

#ifdef __cplusplus
}
#endif

#endif /* VOSTREL_VOSTREL_H */
