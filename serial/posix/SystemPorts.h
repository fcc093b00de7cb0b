// The Linux port list, read from sysfs. ListSystemCOMPorts() reads the live
// system; the roots can be given so that a made-up tree can stand in for it.
#pragma once

#include <string>
#include <vector>

// Serial ports under `ClassTtyDir` (normally /sys/class/tty), named
// `DevDir` + "/" + entry name (normally /dev/ttyS0 and so on), in the order
// the directory lists them. Entries without a device, virtual terminals and
// serial8250 placeholders without a UART behind them (their "type" is 0)
// are left out. Nothing is opened.
std::vector<std::string> ListSysfsCOMPorts(const std::string& ClassTtyDir,
                                           const std::string& DevDir);
