// One line of JSON Lines. Text that is not valid UTF-8 (a device's strings, a
// detector's reply) is written with U+FFFD in its place, never refused.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

// `Document` on one line, without a line end.
std::string JsonLine(const nlohmann::ordered_json& Document);
