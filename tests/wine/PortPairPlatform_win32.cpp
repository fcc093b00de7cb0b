// Line settings from the device control block (GetCommState).
#include "tests/wine/PortPairPlatform.h"

#include <windows.h>

bool ReadLineSettings(TCOMHandle Handle, TLineSettings& Settings) {
    DCB Dcb{};
    // GetCommState expects the caller to fill in the structure's size first.
    Dcb.DCBlength = sizeof(Dcb);
    if (!GetCommState(Handle, &Dcb)) {
        return false;
    }
    Settings.Baud = Dcb.BaudRate;
    Settings.DataBits = Dcb.ByteSize;
    // Mark and space parity also read as 'E', and one and a half stop bits below as 2.
    Settings.Parity = Dcb.Parity == NOPARITY ? 'N' : Dcb.Parity == ODDPARITY ? 'O' : 'E';
    Settings.StopBits = Dcb.StopBits == ONESTOPBIT ? 1 : 2;
    return true;
}

std::string MissingPortName() {
    return "COM250";
}
