// The system's serial ports and their names: listing, ordering by number,
// and telling two names of one port apart. ExtractFirstNumber raises on a
// name without a usable number; the others never raise.
#pragma once

#include <string>
#include <vector>

// Which device the port name `Name` opens, for telling two names of one
// port apart: on POSIX the device number (a link and its target, "ttyS0" and
// "/dev/ttyS0" give the same), on Windows the name in upper case. Empty when
// it cannot be told (no such device).
std::string COMPortIdentity(const std::string& Name);

// The system's serial ports in number order (COM2 before COM10); names
// without digits come after the numbered ones. On Linux: /dev/ttyX paths.
void GetCOMPortList(std::vector<std::string>& Target);

// The system's port names in the order the system gives them (backend).
std::vector<std::string> ListSystemCOMPorts();

// Sorts port names as GetCOMPortList does.
void SortCOMPortNames(std::vector<std::string>& Names);

// The number written by the first run of decimal digits in `Name`. Raises
// EConvertError when there is none or it does not fit in 32 bits.
int ExtractFirstNumber(const std::string& Name);

// Sort comparison of two items of `List`: -1, 0 or 1 by their first numbers;
// an item without a usable number sorts after every numbered one.
int ComparePortNumbers(const std::vector<std::string>& List, int Index1, int Index2);
