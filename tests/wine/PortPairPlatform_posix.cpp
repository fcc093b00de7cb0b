// Line settings from the terminal attributes (tcgetattr).
#include "tests/wine/PortPairPlatform.h"

#include <termios.h>

bool ReadLineSettings(TCOMHandle Handle, TLineSettings& Settings) {
    termios Line{};
    if (tcgetattr(Handle, &Line) != 0) {
        return false;
    }
    // Only 19200 is recognised, as the B constants need not equal the speeds they name; another
    // speed reads as 0 and fails the test's comparison.
    Settings.Baud = cfgetospeed(&Line) == B19200 ? 19200 : 0;
    switch (Line.c_cflag & CSIZE) {
    case CS5:
        Settings.DataBits = 5;
        break;
    case CS6:
        Settings.DataBits = 6;
        break;
    case CS7:
        Settings.DataBits = 7;
        break;
    default:
        Settings.DataBits = 8;
        break;
    }
    // PARODD has a meaning only while PARENB is set, so PARENB is tested first.
    Settings.Parity = (Line.c_cflag & PARENB) == 0 ? 'N' : (Line.c_cflag & PARODD) != 0 ? 'O' : 'E';
    Settings.StopBits = (Line.c_cflag & CSTOPB) != 0 ? 2 : 1;
    return true;
}

std::string MissingPortName() {
    return "/dev/no-such-port-here";
}
