// The command line's JSON: documents on standard output for --json and the
// lines of a report. Text that is not valid UTF-8 (a device's strings, a
// detector's reply) is written with U+FFFD in its place, never refused.
#pragma once

#include "report/JsonLine.h"
#include "serial/PortDescription.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>

// `Document` indented, with a line end, flushed.
void WriteJsonDocument(std::ostream& Out, const nlohmann::ordered_json& Document);

// The port and what it is: description, driver, USB ids and strings; ""
// where nothing is known.
nlohmann::ordered_json PortDescriptionJson(const TPortDescription& Description);
