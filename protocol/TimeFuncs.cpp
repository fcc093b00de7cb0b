#include "TimeFuncs.h"

#include <cstdio>
#include <ctime>
#include <mutex>

std::string FormatTimeStamp(std::chrono::system_clock::time_point Moment) {
    using namespace std::chrono;
    const std::time_t Seconds = system_clock::to_time_t(Moment);
    const auto Millis = duration_cast<milliseconds>(Moment.time_since_epoch()).count() % 1000;
    std::tm Local{};
    {
        // std::localtime shares one buffer; the lock makes the copy safe.
        static std::mutex Lock;
        std::lock_guard<std::mutex> Guard(Lock);
        if (const std::tm* P = std::localtime(&Seconds)) {
            Local = *P;
        }
    }
    char Text[64];
    std::snprintf(Text, sizeof Text, "%04d.%02d.%02d %02d:%02d:%02d.%03d", Local.tm_year + 1900,
                  Local.tm_mon + 1, Local.tm_mday, Local.tm_hour, Local.tm_min, Local.tm_sec,
                  static_cast<int>(Millis < 0 ? Millis + 1000 : Millis));
    return Text;
}

std::string GetTimeStamp() {
    return FormatTimeStamp(std::chrono::system_clock::now());
}
