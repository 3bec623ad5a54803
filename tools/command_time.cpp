// time: decodes a time_t, a bigtime or a time_u and prints every representation; time goto:
// the words of a goto time.
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "VostrelLib.h"
#include "commands.h"
#include "numbers.h"
#include "output.h"
#include "quote.h"
#include "vostrel/vostrel.h"
#include "vostrel/vostrel.hpp"

namespace vostrel::tool {

// Brings a moment given in one of three forms to a single record and prints its readings, or packs
// a UTC date into goto words. RunTime sends goto to PrintGoto; other input goes through
// DecodeTime, which fills a Decoded, and then to PrintTime, which derives the times from the
// record alone. Whatever a conversion wraps or reinterprets is written down by DecodeTime as a
// note. PrintTime shows the notes but tests the millis and offset limits again to choose its
// texts, so those conditions must stay the same in both.
const CommandSyntax kTimeSyntax = {
    "time",
    "[--as KIND] VALUE [SECONDS] | time goto DATETIME",
    "Decode a time_t, a bigtime, or a time_u given as INFO SECONDS, and print every "
    "representation; or, after goto, print the time_u words of a goto time for a UTC date and "
    "time.",
    {{"--as", "KIND",
      "Read the values as time_t, time_u or bigtime (default: two values are a time_u; one is a "
      "time_t when it fits 32 signed bits, else a bigtime, with a note)"}},
    {{"VALUE", "A time_t, a bigtime, or a time_u's info word when SECONDS follows"},
     {"SECONDS", "A time_u's seconds word"},
     {"goto DATETIME", "YYYY-MM-DDTHH:MM:SS in UTC (a space may stand for the T, a Z may follow)"}},
    2,
    false,
};

namespace {

// Eight digits whatever the value: 255 gives 0x000000FF. With 0x and the terminator that is 11 of
// the 16 bytes.
std::string Hex32(std::uint32_t v) {
    char text[16];
    static_cast<void>(std::snprintf(text, sizeof text, "0x%08" PRIX32, v));
    return text;
}

// The result of DecodeTime: record is filled for all three kinds, while kind remembers which form
// the input was read as.
struct Decoded {
    std::string kind;
    time_u record{};
    // Set only for a bigtime, whose full 64-bit value the record cannot hold.
    std::optional<std::uint64_t> big;
    std::vector<std::string> notes;
};

// RFC 3339 writes offsets from -23:59 to +23:59; a record's reach 34 hours.
bool OffsetWritable(const vostrel::InfoWord& f) {
    return vostrel::iso8601_offset_writable(f.offset_hours());
}

// Whether the record's local clock reading lies beyond the 32-bit count, where the breakdown
// wraps modulo 2^32 while the local text stays of the moment.
bool ClockWrapped(const time_u& record) {
    const std::int64_t local =
        static_cast<std::int64_t>(record.seconds) +
        std::int64_t{3600} * vostrel::InfoWord::unpack(record.info).offset_hours();
    return local < INT32_MIN || local > INT32_MAX;
}

void PrintTime(const Decoded& d, bool json) {
    const vostrel::TimeU t{d.record.info, d.record.seconds};
    const vostrel::InfoWord f = t.fields();
    struct tm local;
    time_u_to_struct_tm(d.record, &local);
    // Millis above 999 have no ISO 8601 text: the times are then given to the whole second.
    const bool millis_ok = f.millis <= vostrel::InfoWord::kMaxMillis;
    const std::string utc = vostrel::format_iso8601_utc(
        t.seconds, millis_ok ? std::optional<std::uint32_t>(f.millis) : std::nullopt);
    std::string local_text = utc;
    if (OffsetWritable(f)) {
        local_text =
            millis_ok ? vostrel::format_iso8601_local(t) : vostrel::format_iso8601_local_seconds(t);
    }
    const bool is_goto = (f.flags & vostrel::InfoWord::kGotoFlag) != 0;
    // The local line is one reading: the breakdown's fields follow the text only where the
    // breakdown is the text's reading. Where the clock wrapped, or the text is in UTC, they go
    // on a line of their own with the breakdown's own date and time.
    const bool one_reading = OffsetWritable(f) && !ClockWrapped(d.record);
    char breakdown[64];
    static_cast<void>(std::snprintf(breakdown, sizeof breakdown,
                                    "tm_isdst %d, tm_wday %d, tm_yday %d", local.tm_isdst,
                                    local.tm_wday, local.tm_yday));
    char zone[160];
    static_cast<void>(std::snprintf(zone, sizeof zone, " (zone %+d h, dst %u h%s%s)", f.zone_hours,
                                    f.dst_hours, one_reading ? "; " : "",
                                    one_reading ? breakdown : ""));
    char clock[160];
    static_cast<void>(std::snprintf(clock, sizeof clock, "%04d-%02d-%02d %02d:%02d:%02d (%s)",
                                    local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                    local.tm_hour, local.tm_min, local.tm_sec, breakdown));
    char info[128];
    static_cast<void>(std::snprintf(
        info, sizeof info,
        "flags 0x%02" PRIX32 "%s  dst_hours %" PRIu32 "  zone_hours %+" PRId32 "  millis %" PRIu32,
        f.flags, is_goto ? " (goto)" : "", f.dst_hours, f.zone_hours, f.millis));
    Record out(json);
    out.string("input", d.kind).column("input", d.kind);
    if (d.big) {
        char big[64];
        static_cast<void>(
            std::snprintf(big, sizeof big, "0x%016" PRIX64 " (%" PRIu64 ")", *d.big, *d.big));
        out.column("bigtime", big);
    }
    out.integer("time_t", t.seconds).column("time_t", std::to_string(t.seconds));
    out.string("utc", utc).column("utc", utc);
    out.string("local", local_text).column("local", local_text + zone);
    if (!one_reading) out.column("local_clock", clock);
    out.object("time_u").integer("info", t.info).integer("seconds", t.seconds).end_object();
    out.column("time_u", "info " + Hex32(t.info) + "  seconds " + std::to_string(t.seconds));
    out.integer("flags", f.flags).boolean("goto", is_goto).integer("dst_hours", f.dst_hours);
    out.integer("zone_hours", f.zone_hours).integer("millis", f.millis).column("info", info);
    // The local clock reading itself, which has a text only where the offset has one.
    out.object("local_clock")
        .integer("year", local.tm_year + 1900)
        .integer("month", local.tm_mon + 1);
    out.integer("day", local.tm_mday)
        .integer("hour", local.tm_hour)
        .integer("minute", local.tm_min);
    out.integer("second", local.tm_sec).end_object();
    if (d.big) out.integer("bigtime", *d.big);
    out.strings("notes", d.notes);
    for (const std::string& note : d.notes) out.column("note", note);
    out.end();
}

Decoded DecodeTime(const std::vector<std::string>& values, const std::optional<std::string>& as) {
    std::string kind = as.value_or("");
    if (as && kind != "time_t" && kind != "time_u" && kind != "bigtime")
        throw Failure("--as " + QuoteArgument(kind) + ": expected time_t, time_u or bigtime");
    Decoded d;
    if (!as) {
        // Guessed: two values are a time_u; one is a time_t when it fits one, else a bigtime.
        kind = "time_u";
        if (values.size() == 1) {
            // What is no number the library refuses in its words.
            const std::optional<Number> n = ReadNumber(values[0]);
            if (!n) static_cast<void>(ParseNumber(values[0], "time", INT64_MIN, UINT64_MAX));
            kind = n && !n->negative && n->magnitude > INT32_MAX ? "bigtime" : "time_t";
            if (n && kind == "bigtime" && n->magnitude <= UINT32_MAX) {
                d.notes.push_back(values[0] + " is beyond a signed 32-bit time_t, so it is read " +
                                  "as a bigtime; --as time_t reads it as the 32-bit word");
            }
        }
    }
    const std::size_t expected = kind == "time_u" ? 2 : 1;
    if (values.size() != expected) {
        throw Failure(kind == "time_u" ? "a time_u takes two values, INFO SECONDS"
                                       : "a " + kind + " is one value, not two");
    }
    d.kind = kind;
    std::int64_t whole_seconds = 0;
    if (kind == "time_t") {
        // A 32-bit word, signed or unsigned: 0xFFFFFFFF is -1. (Unless --as says so, a value
        // above 2^31 - 1 is read as a bigtime and never comes here.)
        whole_seconds = ParseNumber(values[0], "time_t", INT32_MIN, UINT32_MAX);
        const auto seconds = static_cast<std::int32_t>(static_cast<std::uint32_t>(whole_seconds));
        if (whole_seconds > INT32_MAX) {
            d.notes.push_back("the word " + values[0] + " is the signed count " +
                              std::to_string(seconds));
        }
        time_t_to_time_u(seconds, &d.record);
    } else if (kind == "time_u") {
        d.record.info = ParseWord(values[0], "time_u info word");
        whole_seconds = ParseNumber(values[1], "time_u seconds", INT32_MIN, UINT32_MAX);
        d.record.seconds = static_cast<std::int32_t>(static_cast<std::uint32_t>(whole_seconds));
        if (whole_seconds > INT32_MAX) {
            d.notes.push_back("the seconds word " + values[1] + " is the signed count " +
                              std::to_string(d.record.seconds));
        }
    } else {
        d.big = static_cast<std::uint64_t>(ParseNumber(values[0], "bigtime", 0, UINT64_MAX));
        bigtime_to_time_u(*d.big, &d.record);
        whole_seconds = static_cast<std::int64_t>(vostrel::BigTime{*d.big}.whole_seconds());
        if (whole_seconds > INT32_MAX) {
            d.notes.push_back(
                "the bigtime counts " + std::to_string(whole_seconds) +
                " seconds, beyond a 32-bit time_t: the count wrapped modulo 2^32 to " +
                std::to_string(d.record.seconds));
        }
    }
    const vostrel::InfoWord f = vostrel::InfoWord::unpack(d.record.info);
    // The library's refusals of the ISO 8601 texts, and what the tool gives instead.
    char text[VOSTREL_ISO8601_CAPACITY];
    std::size_t length = 0;
    vostrel_error error;
    if (vostrel_format_iso8601_utc(d.record.seconds, static_cast<std::int32_t>(f.millis), text,
                                   &length, &error) != VOSTREL_OK) {
        d.notes.push_back(std::string(error.message, error.length) +
                          "; the times are given to the whole second");
    }
    if (ClockWrapped(d.record)) {
        d.notes.push_back(
            "the local clock reading is beyond a 32-bit time_t: local_clock wrapped modulo 2^32");
    }
    if (vostrel_format_iso8601_local({d.record.info, d.record.seconds}, 0, text, &length, &error) !=
        VOSTREL_OK) {
        d.notes.push_back(std::string(error.message, error.length) +
                          "; the local time is given in UTC");
    }
    return d;
}

// The goto time of an ISO 8601 text, through the C API, whose refusal is the library's sentence
// as every surface gives it. A goto time is to the whole second: the library refuses a fraction,
// which would be dropped.
void PrintGoto(const std::string& text, bool json) {
    vostrel_time_u moment;
    vostrel_error error;
    if (vostrel_parse_goto_time(text.data(), text.size(), &moment, &error) != VOSTREL_OK)
        throw Failure(error.message);
    // The words as the export builds them from the date and time, as a client computes them.
    vostrel_civil t;
    vostrel_civil_from_seconds(moment.seconds, &t);
    std::uint32_t info = 0;
    std::int32_t seconds = 0;
    GetSwappedGotoTime(&info, &seconds, t.hour, t.minute, t.second, t.day, t.month, t.year - 2000);
    Record out(json);
    out.integer("info", info).integer("seconds", seconds);
    out.line("info " + Hex32(info) + "  seconds " + std::to_string(seconds)).end();
}

}  // namespace

Exit RunTime(const Parsed& parsed, bool json) {
    const std::vector<std::string>& values = parsed.arguments();
    // The word goto is recognized only in first place, where it cannot be mistaken for a number.
    if (!values.empty() && values[0] == "goto") {
        // --as tells how to read numbers, and a goto takes a date.
        if (parsed.has("--as")) throw Failure("time goto takes no --as");
        if (values.size() != 2) throw Failure("time goto needs a DATETIME, YYYY-MM-DDTHH:MM:SS");
        PrintGoto(values[1], json);
        return Exit::kSuccess;
    }
    if (values.empty())
        throw Failure("time needs a value to decode, or goto DATETIME (see --help)");
    // DecodeTime returns before PrintTime starts, so a refused value throws before any result is
    // written.
    PrintTime(DecodeTime(values, parsed.value("--as")), json);
    return Exit::kSuccess;
}

}  // namespace vostrel::tool
