// The time-conversion exports: ABI adapters between the platform's struct tm and the core's
// TmFields, and between time_u/bigtime words and their fields.
#include "platform/platform.h"
#include "time/calendar.h"
#include "time/records.h"

namespace {

using vostrel::time::TmFields;

static_assert(TIME_U_GOTO_FLAG == vostrel::time::kGotoFlag);

// Only the nine standard fields are read; the platform's further fields are written with the
// breakdown's offset from UTC.
TmFields FromTm(const struct tm& tm) {
    return {tm.tm_sec,  tm.tm_min,  tm.tm_hour, tm.tm_mday, tm.tm_mon,
            tm.tm_year, tm.tm_wday, tm.tm_yday, tm.tm_isdst};
}

void ToTm(const TmFields& t, std::int32_t offset_hours, struct tm& tm) {
    tm.tm_sec = t.sec;
    tm.tm_min = t.min;
    tm.tm_hour = t.hour;
    tm.tm_mday = t.mday;
    tm.tm_mon = t.mon;
    tm.tm_year = t.year;
    tm.tm_wday = t.wday;
    tm.tm_yday = t.yday;
    tm.tm_isdst = t.isdst;
    vostrel::platform::SetZoneFields(tm, offset_hours);
}

// The local breakdown of a moment that carries zone and DST hours; tm_isdst holds the DST hours.
void LocalBreakdown(std::int32_t utc_seconds, std::uint32_t info, struct tm& out) {
    const vostrel::time::InfoFields fields = vostrel::time::unpack_info(info);
    TmFields t = vostrel::time::breakdown(vostrel::time::local_seconds(utc_seconds, fields));
    t.isdst = static_cast<std::int32_t>(fields.dst_hours);
    ToTm(t, vostrel::time::offset_hours(fields), out);
}

time_u ToTimeU(const TmFields& t) {
    const std::uint32_t dst = t.isdst > 0 ? static_cast<std::uint32_t>(t.isdst) : 0u;
    return {vostrel::time::pack_info({0, dst, 0, 0}), vostrel::time::seconds_of(t)};
}

}  // namespace

extern "C" {

vostrel_time32_t VOSTREL_CALL struct_tm_to_time_t(const struct tm* tm) {
    return vostrel::time::seconds_of(FromTm(*tm));
}

void VOSTREL_CALL struct_tm_to_time_u(const struct tm* tm, time_u* out) {
    *out = ToTimeU(FromTm(*tm));
}

void VOSTREL_CALL time_t_to_struct_tm(vostrel_time32_t seconds, struct tm* out) {
    ToTm(vostrel::time::breakdown(seconds), 0, *out);
}

void VOSTREL_CALL time_u_to_struct_tm(time_u value, struct tm* out) {
    LocalBreakdown(value.seconds, value.info, *out);
}

vostrel_time32_t VOSTREL_CALL time_u_to_time_t(time_u value) {
    return value.seconds;
}

void VOSTREL_CALL time_t_to_time_u(vostrel_time32_t seconds, time_u* out) {
    *out = {0, seconds};
}

void VOSTREL_CALL bigtime_to_struct_tm(bigtime value, struct tm* out) {
    const vostrel::time::BigTimeParts parts = vostrel::time::split_bigtime(value);
    LocalBreakdown(parts.seconds, parts.low_info, *out);
}

void VOSTREL_CALL bigtime_to_time_u(bigtime value, time_u* out) {
    const vostrel::time::TimeUWords words = vostrel::time::time_u_of_bigtime(value);
    *out = {words.info, words.seconds};
}

int32_t VOSTREL_CALL GetSwappedGotoTime(uint32_t* info, int32_t* seconds, int32_t hour,
                                        int32_t minute, int32_t second, int32_t day, int32_t month,
                                        int32_t year) {
    // The struct tm of the date read as UTC: tm_mon from 0, tm_year from 1900, tm_isdst 0.
    const TmFields t{second,
                     minute,
                     hour,
                     day,
                     static_cast<int32_t>(static_cast<uint32_t>(month) - 1u),
                     static_cast<int32_t>(static_cast<uint32_t>(year) + 100u),
                     0,
                     0,
                     0};
    const time_u goto_time = ToTimeU(t);
    // The seconds word first: a caller that passes one word twice is left with the info word.
    *seconds = goto_time.seconds;
    *info = goto_time.info | vostrel::time::kGotoFlag;
    return 1;
}

}  // extern "C"
