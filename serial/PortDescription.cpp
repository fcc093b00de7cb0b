// The parts of the port description that every backend shares: the one-line
// text and the cleaning of what a device reports.
#include "serial/PortDescription.h"

#include "text/TextCodec.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

char LowerAscii(char Char) {
    // Only A to Z change, whatever the locale, so the bytes of multi-byte UTF-8 characters are
    // compared as they are.
    return Char >= 'A' && Char <= 'Z' ? static_cast<char>(Char - 'A' + 'a') : Char;
}

bool ContainsIgnoringCase(const std::string& Text, const std::string& Part) {
    const auto Found = std::search(Text.begin(), Text.end(), Part.begin(), Part.end(),
                                   [](char A, char B) { return LowerAscii(A) == LowerAscii(B); });
    return Found != Text.end();
}

} // namespace

std::string CleanDeviceText(const std::string& Text, std::size_t Limit) {
    std::string Clean = SanitizeUtf8(Text);
    for (char& Char : Clean) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative, pass the test below
        // 0x20 and turn into blanks.
        const auto Byte = static_cast<unsigned char>(Char);
        if (Byte < 0x20 || Byte == 0x7f) {
            Char = ' ';
        }
    }
    const std::size_t First = Clean.find_first_not_of(' ');
    if (First == std::string::npos) {
        return {};
    }
    Clean = Clean.substr(First, Clean.find_last_not_of(' ') - First + 1);
    if (Clean.size() > Limit) {
        // The cut can fall just after a blank inside the text, so the end is trimmed a second
        // time.
        Clean.resize(CutToBytes(Clean, Limit).size());
        Clean.erase(Clean.find_last_not_of(' ') + 1);
    }
    return Clean;
}

std::string PortDescriptionText(const TPortDescription& Description) {
    std::string Text = Description.Product;
    // An empty maker is ruled out first, since the search finds an empty part in any non-empty
    // product.
    if (!Description.Manufacturer.empty() &&
        !ContainsIgnoringCase(Description.Product, Description.Manufacturer)) {
        Text = Text.empty() ? Description.Manufacturer : Description.Manufacturer + " " + Text;
    }
    if (!Description.VendorId.empty() && !Description.ProductId.empty()) {
        const std::string Ids = Description.VendorId + ":" + Description.ProductId;
        // With both ids but no names this gives "USB 0403:6001"; the driver is used only when the
        // names and at least one id are missing.
        return Text.empty() ? "USB " + Ids : Text + " (" + Ids + ")";
    }
    return Text.empty() ? Description.Driver : Text;
}

std::string HardwareIdNumber(const std::string& HardwareId, const char* Tag) {
    std::string Id = HardwareId;
    for (char& Char : Id) {
        Char = static_cast<char>(std::toupper(static_cast<unsigned char>(Char)));
    }
    const std::size_t At = Id.find(Tag);
    const std::size_t Length = std::char_traits<char>::length(Tag);
    // "VID_1A86" just passes (8 < 0 + 4 + 4 is false), while "VID_1A8" is refused.
    if (At == std::string::npos || Id.size() < At + Length + 4) {
        return {};
    }
    std::string Digits = Id.substr(At + Length, 4);
    for (char& Char : Digits) {
        if (!std::isxdigit(static_cast<unsigned char>(Char))) {
            return {};
        }
        Char = static_cast<char>(std::tolower(static_cast<unsigned char>(Char)));
    }
    return Digits;
}

std::string UsbSerialFromInstanceId(const std::string& InstanceId) {
    if (InstanceId.rfind("USB\\", 0) != 0) {
        return {};
    }
    const std::string Serial = InstanceId.substr(InstanceId.rfind('\\') + 1);
    // With a single backslash, as in "USB\VID_0403", the last part is the device id and not a
    // serial number.
    if (Serial.find('&') != std::string::npos || InstanceId.find('\\') == InstanceId.rfind('\\')) {
        return {};
    }
    return CleanDeviceText(Serial);
}

TPortDescription DescribeCOMPort(const std::string& Name) {
    // Each backend returns one entry per name, even when nothing could be read, so front() has an
    // element.
    return DescribeCOMPorts({Name}).front();
}
