// What a serial port is, for a person choosing among several: the adapter's
// driver and, for USB adapters, its maker, product and ids. Read from the
// system's device tree (sysfs on Linux, SetupAPI on Windows); each backend is
// in its own file.
#pragma once

#include <string>
#include <vector>

struct TPortDescription {
    std::string Name; // as listed and opened (COM5, /dev/ttyUSB0)
    // One line for a drop-down or a tooltip, such as
    // "USB-SERIAL CH340 (COM5)" or "FTDI FT232R USB UART (0403:6001)";
    // empty when nothing could be read.
    std::string Text;
    std::string Driver;       // ch341-uart, cdc_acm, serial; on Windows the service
    std::string VendorId;     // four lower-case hex digits, USB only
    std::string ProductId;    // the same
    std::string Manufacturer; // as the device reports it
    std::string Product;
    std::string SerialNumber;
};

// Describes the port `Name`. Never raises: a port whose description cannot
// be read comes back with only its name. All texts are UTF-8 on one line.
TPortDescription DescribeCOMPort(const std::string& Name);

// DescribeCOMPort for each name, in the same order (on Windows with one
// walk over the system's devices).
std::vector<TPortDescription> DescribeCOMPorts(const std::vector<std::string>& Names);

// The one-line text from the details (used by the backends that have no
// text of their own): the product (with the maker in front when the product
// does not already name it) and the USB ids, or the driver alone.
std::string PortDescriptionText(const TPortDescription& Description);

// A device's text made fit for one line: invalid UTF-8 replaced, control
// characters turned into blanks, blanks trimmed, at most `Limit` bytes (cut
// at a character boundary).
std::string CleanDeviceText(const std::string& Text, std::size_t Limit = 128);

// Windows device ids, parsed (here, so that they are tested everywhere):
// the four hex digits after `Tag` ("VID_", "PID_") in a hardware id such as
// "USB\VID_1A86&PID_7523&REV_0254" or "FTDIBUS\COMPORT&VID_0403&PID_6001",
// in lower case; empty when there are none.
std::string HardwareIdNumber(const std::string& HardwareId, const char* Tag);
// The serial number in a USB device's instance id ("USB\VID_0403&PID_6001\A50285BI");
// empty for the ids Windows makes up (they hold "&") and for other buses.
std::string UsbSerialFromInstanceId(const std::string& InstanceId);
