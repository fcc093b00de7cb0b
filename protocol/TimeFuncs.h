// Timestamps: for the exchange log, local time as "yyyy.mm.dd hh:mm:ss.zzz";
// for records that leave the program, ISO 8601 local time with its offset
// from UTC ("2026-05-04T09:15:02+03:00").
#pragma once

#include <chrono>
#include <string>

std::string GetTimeStamp();
std::string FormatTimeStamp(std::chrono::system_clock::time_point Moment);
std::string FormatIsoTime(std::chrono::system_clock::time_point Moment);
