// detector-setup-cli's help: the commands with a line each and the exit
// codes (--help), and each command's options with a line each
// (COMMAND --help). The manual page says the rest.
#pragma once

#include <optional>
#include <string>

// The program's help, after its version line.
std::string ProgramHelp();
// The help of `Command`; empty when there is no such command.
std::optional<std::string> CommandHelp(const std::string& Command);
// Said after a usage error, on the same line.
inline constexpr const char* HelpPointer = "см. detector-setup-cli --help";
