// The WebAssembly module's contract with the package's JavaScript, written once: the C API's
// functions the module exports, the fields of its records, and its constants. Each list is a
// macro of names alone; what each name stands for (a function's kinds, a field's offset, a
// constant's value) is the C API's own declaration in vostrel/vostrel.h, read by the compiler.
//
// The lists make both the linker's export flags (export_flags.in) and the table the module
// exports as data (vostrel_wasm_table in wasm.cpp), which the JavaScript reads by name at load.
// This header holds macros only, so that the preprocessor alone can write the flags.
#pragma once

// clang-format off
// Every function of the C API, exported under its own name.
#define VOSTREL_WASM_FUNCTIONS(X)                                                                  \
    X(vostrel_version) X(vostrel_version_number)                                                   \
    X(vostrel_wipe) X(vostrel_equal) X(vostrel_is_joined_form)                                     \
    X(vostrel_key_parse) X(vostrel_key_parse_lenient) X(vostrel_key_text)                          \
    X(vostrel_change_string) X(vostrel_login_answer) X(vostrel_verify_login_answer)                \
    X(vostrel_check_answer_text)                                                                   \
    X(vostrel_digest) X(vostrel_digest_text) X(vostrel_digest_text_bytes)                          \
    X(vostrel_digest_init) X(vostrel_digest_update) X(vostrel_digest_final)                        \
    X(vostrel_digest_final_text)                                                                   \
    X(vostrel_civil_from_seconds) X(vostrel_seconds_from_civil)                                    \
    X(vostrel_info_unpack) X(vostrel_info_pack) X(vostrel_info_offset_hours)                       \
    X(vostrel_time_u_local_seconds) X(vostrel_goto_time)                                           \
    X(vostrel_bigtime_whole_seconds) X(vostrel_bigtime_seconds) X(vostrel_bigtime_millis)          \
    X(vostrel_bigtime_to_time_u) X(vostrel_bigtime_from_moment)                                    \
    X(vostrel_time_u_to_bytes) X(vostrel_time_u_from_bytes)                                        \
    X(vostrel_bigtime_to_bytes) X(vostrel_bigtime_from_bytes) X(vostrel_record_size_check)         \
    X(vostrel_format_iso8601_utc) X(vostrel_format_iso8601_local)                                  \
    X(vostrel_iso8601_offset_writable) X(vostrel_parse_iso8601) X(vostrel_parse_goto_time)         \
    X(vostrel_parse_time_t) X(vostrel_parse_time_u) X(vostrel_parse_hex_bytes)                     \
    X(vostrel_encoding_count) X(vostrel_encoding_find) X(vostrel_encoding_name)                    \
    X(vostrel_encoding_label) X(vostrel_encode)                                                    \
    X(vostrel_parse_integer) X(vostrel_check_integer)

// Every record the C API fills or reads, by its size, and each of its fields, by its offset.
#define VOSTREL_WASM_RECORDS(X)                                                                    \
    X(vostrel_error) X(vostrel_civil) X(vostrel_info) X(vostrel_time_u) X(vostrel_iso8601_time)    \
    X(vostrel_digest_state)
#define VOSTREL_WASM_FIELDS(X)                                                                     \
    X(vostrel_error, kind) X(vostrel_error, place) X(vostrel_error, reason_at)                     \
    X(vostrel_error, length) X(vostrel_error, message)                                             \
    X(vostrel_civil, year) X(vostrel_civil, month) X(vostrel_civil, day) X(vostrel_civil, hour)    \
    X(vostrel_civil, minute) X(vostrel_civil, second) X(vostrel_civil, weekday)                    \
    X(vostrel_civil, yearday)                                                                      \
    X(vostrel_info, flags) X(vostrel_info, dst_hours) X(vostrel_info, zone_hours)                  \
    X(vostrel_info, millis)                                                                        \
    X(vostrel_time_u, info) X(vostrel_time_u, seconds)                                             \
    X(vostrel_iso8601_time, seconds) X(vostrel_iso8601_time, millis)                               \
    X(vostrel_iso8601_time, has_offset) X(vostrel_iso8601_time, offset_minutes)

// Every constant of the C API.
#define VOSTREL_WASM_CONSTANTS(X)                                                                  \
    X(VOSTREL_VERSION_NUMBER)                                                                      \
    X(VOSTREL_OK) X(VOSTREL_ERROR_ARGUMENT) X(VOSTREL_ERROR_NAME) X(VOSTREL_ERROR_PASSWORD)        \
    X(VOSTREL_ERROR_KEY) X(VOSTREL_ERROR_ANSWER) X(VOSTREL_ERROR_MISMATCH) X(VOSTREL_ERROR_FIELD)  \
    X(VOSTREL_ERROR_ISO8601) X(VOSTREL_ERROR_RANGE) X(VOSTREL_ERROR_ENCODING)                      \
    X(VOSTREL_ERROR_UNWRITABLE) X(VOSTREL_ERROR_UTF8) X(VOSTREL_ERROR_NUMBER)                      \
    X(VOSTREL_MESSAGE_CAPACITY)                                                                    \
    X(VOSTREL_KEY_BYTES) X(VOSTREL_KEY_TEXT_CHARS) X(VOSTREL_DIGEST_BYTES)                         \
    X(VOSTREL_DIGEST_TEXT_CHARS) X(VOSTREL_JOINED_FORM_ABOVE) X(VOSTREL_DEFAULT_VERSION)           \
    X(VOSTREL_GOTO_FLAG) X(VOSTREL_INFO_WORD_BYTES) X(VOSTREL_TIME_U_BYTES)                        \
    X(VOSTREL_BIGTIME_BYTES) X(VOSTREL_ISO8601_CAPACITY) X(VOSTREL_NO_MILLIS)                      \
    X(VOSTREL_ENCODING_LABEL_CAPACITY)
// clang-format on
