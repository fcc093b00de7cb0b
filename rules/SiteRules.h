// Where a site keeps its own firmware rules for every program on the
// machine, looked at when there is no "settings.ini" beside the program; one
// implementation per platform.
#pragma once

#include <string>

// The site's rules file ("/etc/detector-setup/settings.ini" on Linux), or
// empty where the system has no such place (on Windows the rules are kept
// beside the program, which the installer puts in a folder of its own).
std::string SiteRulesFile();
