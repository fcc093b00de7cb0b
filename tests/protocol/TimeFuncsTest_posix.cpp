// Timestamps in local time, under time zones east and west of UTC.
#include "protocol/TimeFuncs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Sets the process's time zone for as long as it lives.
class TTimeZone {
public:
    explicit TTimeZone(const char* Zone) {
        if (const char* Old = std::getenv("TZ")) {
            // Copied into a string, since the setenv below may invalidate the pointer getenv
            // returned.
            FOld = Old;
        }
        setenv("TZ", Zone, 1);
        // Makes the C library take up the new TZ; localtime_r, for one, need not reread it by
        // itself.
        tzset();
    }
    ~TTimeZone() {
        if (FOld) {
            setenv("TZ", FOld->c_str(), 1);
        } else {
            // A TZ that was not set is removed again, as an empty value would not mean the same.
            unsetenv("TZ");
        }
        tzset();
    }
    // A copy would restore the old zone a second time, perhaps while another is in force.
    TTimeZone(const TTimeZone&) = delete;
    TTimeZone& operator=(const TTimeZone&) = delete;

private:
    std::optional<std::string> FOld;
};

TEST(TimeFuncsTest, isoTimeIsLocalWithItsOffset) {
    // 2026-05-04 06:15:02.345 UTC
    const auto Moment =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(1777875302345));
    // POSIX zone strings give what is added to local time to reach UTC, so the sign is reversed:
    // MSK-3 turns 06:15 UTC into 09:15+03:00.
    const struct {
        const char* Zone;
        const char* Iso;
        const char* Stamp;
    } Cases[] = {
        {"UTC0", "2026-05-04T06:15:02+00:00", "2026.05.04 06:15:02.345"},
        {"MSK-3", "2026-05-04T09:15:02+03:00", "2026.05.04 09:15:02.345"},
        {"IST-5:30", "2026-05-04T11:45:02+05:30", "2026.05.04 11:45:02.345"},
        {"EST5", "2026-05-04T01:15:02-05:00", "2026.05.04 01:15:02.345"},
        {"HST10", "2026-05-03T20:15:02-10:00", "2026.05.03 20:15:02.345"}, // the day before
    };
    for (const auto& Case : Cases) {
        // Destroyed at the end of each pass, so every case starts from the original zone.
        TTimeZone Zone(Case.Zone);
        EXPECT_EQ(FormatIsoTime(Moment), Case.Iso) << Case.Zone;
        EXPECT_EQ(FormatTimeStamp(Moment), Case.Stamp) << Case.Zone;
    }
}

} // namespace
