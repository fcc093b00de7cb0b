/*
 * Renders a clock moment as local-time text. Both formatters get their calendar fields from one
 * helper that holds a lock while it copies them. The ISO form also takes the UTC fields of the
 * same moment, turns both readings into second counts and prints their difference as the offset.
 */
#include "protocol/TimeFuncs.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

// std::localtime and std::gmtime share buffers; the lock makes the copies
// safe. `Utc`, when given, receives the same moment in UTC.
std::tm LocalTime(std::time_t Seconds, std::tm* Utc = nullptr) {
    static std::mutex Lock;
    std::lock_guard<std::mutex> Guard(Lock);
    std::tm Local{};
    // On a null result the zeroed fields stay, and would print as year 1900, month 1, day 0.
    if (const std::tm* P = std::localtime(&Seconds)) {
        Local = *P;
    }
    if (Utc != nullptr) {
        if (const std::tm* P = std::gmtime(&Seconds)) {
            *Utc = *P;
        }
    }
    return Local;
}

// Days from the civil date to 1970-01-01 (proleptic Gregorian calendar).
long long DaysFromCivil(int Year, int Month, int Day) {
    // January and February count in the previous year, so a leap day comes last.
    Year -= Month <= 2;
    const long long Era = (Year >= 0 ? Year : Year - 399) / 400;
    const long long YearOfEra = Year - Era * 400;
    // Days since 1 March: 1 April gives (153 * 1 + 2) / 5 + 0 = 31.
    const long long DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
    const long long DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
    // 146097 days make a 400-year era; 719468 moves day zero from 0000-03-01 to 1970-01-01.
    return Era * 146097 + DayOfEra - 719468;
}

// Applies no time zone, so local and UTC fields of one moment differ by exactly the offset.
long long SecondsOf(const std::tm& Time) {
    return DaysFromCivil(Time.tm_year + 1900, Time.tm_mon + 1, Time.tm_mday) * 86400 +
           Time.tm_hour * 3600 + Time.tm_min * 60 + Time.tm_sec;
}

} // namespace

std::string FormatTimeStamp(std::chrono::system_clock::time_point Moment) {
    using namespace std::chrono;
    const std::time_t Seconds = system_clock::to_time_t(Moment);
    const auto Millis = duration_cast<milliseconds>(Moment.time_since_epoch()).count() % 1000;
    const std::tm Local = LocalTime(Seconds);
    char Text[64];
    std::snprintf(Text, sizeof Text, "%04d.%02d.%02d %02d:%02d:%02d.%03d", Local.tm_year + 1900,
                  Local.tm_mon + 1, Local.tm_mday, Local.tm_hour, Local.tm_min, Local.tm_sec,
                  static_cast<int>(Millis < 0 ? Millis + 1000 : Millis));
    return Text;
}

std::string GetTimeStamp() {
    return FormatTimeStamp(std::chrono::system_clock::now());
}

std::string FormatIsoTime(std::chrono::system_clock::time_point Moment) {
    const std::time_t Seconds = std::chrono::system_clock::to_time_t(Moment);
    std::tm Utc{};
    const std::tm Local = LocalTime(Seconds, &Utc);
    // The offset from the two readings: strftime's %z is not portable.
    const long long Offset = (SecondsOf(Local) - SecondsOf(Utc)) / 60;
    // The sign is printed separately: -210 minutes becomes "-03:30".
    const long long Minutes = std::llabs(Offset);
    char Text[64];
    std::snprintf(Text, sizeof Text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02lld:%02lld",
                  Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday, Local.tm_hour,
                  Local.tm_min, Local.tm_sec, Offset < 0 ? '-' : '+', Minutes / 60, Minutes % 60);
    return Text;
}
