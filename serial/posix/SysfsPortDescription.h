// The Linux port description, read from sysfs. DescribeCOMPort() reads the
// live system; the root can be given so that a made-up tree stands in for it.
#pragma once

#include "serial/PortDescription.h"

#include <string>

// Describes the port `Name` (/dev/ttyUSB0, ttyUSB0, or a link to the device
// node such as /dev/serial/by-id/...) from the tree under `SysfsRoot`
// (normally /sys): `SysfsRoot`/class/tty/<node>/device, its driver, and the
// USB device it hangs under, if any.
TPortDescription DescribeSysfsCOMPort(const std::string& Name, const std::string& SysfsRoot);
