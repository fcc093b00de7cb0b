// Timestamps for the exchange log: local time as "yyyy.mm.dd hh:mm:ss.zzz".
#pragma once

#include <chrono>
#include <string>

std::string GetTimeStamp();
std::string FormatTimeStamp(std::chrono::system_clock::time_point Moment);
