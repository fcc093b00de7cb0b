// Serial port access on Windows through the communications API. The handle
// is opened without overlapped I/O, so every call is synchronous; a read
// never waits because it asks only for the bytes the driver already holds.
//
// COMMTIMEOUTS are deliberately left as the driver has them: ReadFile is
// asked for exactly the bytes ClearCommError reports waiting, which completes
// at once whatever the timeouts say.
#include "serial/COMPortList.h"
#include "serial/COMUtils.h"

#include "text/WideText.h"

#include <algorithm>

namespace {

constexpr DWORD QueueSize = 2048;

TCOMOpenFailure KindOf(DWORD Code) {
    switch (Code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return TCOMOpenFailure::NotFound;
    // At open, a denied access means another program holds the port.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return TCOMOpenFailure::Busy;
    default:
        return TCOMOpenFailure::Other;
    }
}

} // namespace

bool COMOpenLackedHandles(const TCOMOpenError& Error) {
    return Error.Kind == TCOMOpenFailure::Other && Error.Code == ERROR_TOO_MANY_OPEN_FILES;
}

namespace {

std::string SystemMessage(DWORD Code) {
    wchar_t Text[512] = {};
    const DWORD Length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Code, 0,
                       Text, static_cast<DWORD>(std::size(Text)), nullptr);
    std::wstring_view Message(Text, Length);
    while (!Message.empty() &&
           (Message.back() == L'\r' || Message.back() == L'\n' || Message.back() == L' ')) {
        Message.remove_suffix(1);
    }
    return WideToUtf8(Message);
}

void Report(TCOMOpenError* Error, TCOMOpenFailure Kind, DWORD Code) {
    if (Error == nullptr) {
        return;
    }
    Error->Kind = Kind;
    Error->Code = static_cast<long long>(Code);
    Error->SystemText = Code != 0 ? SystemMessage(Code) : std::string();
}

// Closes a port whose preparation failed; reports the step's error.
bool Abandon(HANDLE Port, TCOMOpenError* Error) {
    const DWORD Code = GetLastError();
    TCOMHandle Handle = Port;
    CloseCOMPort(Handle);
    Report(Error, TCOMOpenFailure::Setup, Code);
    return false;
}

} // namespace

bool OpenCOMPort(const std::string& Name, std::uint32_t Baud, TCOMHandle& Handle,
                 TCOMOpenError* Error, TCOMLineBackup* /*Backup*/) {
    Handle = NoCOMPort;
    Report(Error, TCOMOpenFailure::None, 0);

    const std::wstring Path = L"\\\\.\\" + Utf8ToWide(Name);
    HANDLE Port = CreateFileW(Path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Port == INVALID_HANDLE_VALUE) {
        const DWORD Code = GetLastError();
        Report(Error, KindOf(Code), Code);
        return false;
    }
    if (!SetCOMParams(Port, Baud)) {
        return Abandon(Port, Error);
    }
    if (!SetupComm(Port, QueueSize, QueueSize)) {
        return Abandon(Port, Error);
    }
    if (!PurgeComm(Port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) {
        return Abandon(Port, Error);
    }
    // DTR low, RTS high. Some drivers (and Wine on a pseudo-terminal) refuse
    // these; the port works all the same.
    (void)EscapeCommFunction(Port, CLRDTR);
    (void)EscapeCommFunction(Port, SETRTS);
    (void)EscapeCommFunction(Port, SETRTS);

    Handle = Port;
    return true;
}

std::string COMPortIdentity(const std::string& Name) {
    // Device names are not case-sensitive: "com3" opens COM3.
    std::string Identity = Name;
    std::transform(Identity.begin(), Identity.end(), Identity.begin(), [](char C) {
        return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C;
    });
    return Identity;
}

bool SetCOMParams(TCOMHandle Handle, std::uint32_t Baud) {
    DCB Control;
    ZeroMemory(&Control, sizeof(Control));
    Control.DCBlength = sizeof(Control);
    if (!GetCommState(Handle, &Control)) {
        return false;
    }
    Control.fRtsControl = RTS_CONTROL_ENABLE;
    Control.BaudRate = Baud;
    Control.ByteSize = 8;
    Control.Parity = NOPARITY;
    Control.StopBits = ONESTOPBIT;
    return SetCommState(Handle, &Control) != FALSE;
}

bool CloseCOMPort(TCOMHandle& Handle, TCOMLineBackup* /*Backup*/) {
    if (Handle == NoCOMPort) {
        return true;
    }
    // A failed flush (a pulled adapter, or Wine) does not keep the port open.
    (void)FlushFileBuffers(Handle);
    if (!CloseHandle(Handle)) {
        return false;
    }
    Handle = NoCOMPort;
    return true;
}

TCOMReadStatus ReadCOMWaiting(TCOMHandle Handle, std::uint8_t* Buffer, std::size_t Size,
                              int& Count) {
    Count = 0;
    if (Buffer == nullptr || Size == 0) {
        return TCOMReadStatus::Nothing;
    }
    // A failed query is a port that is gone (a pulled adapter), not one with
    // nothing waiting.
    DWORD Errors = 0;
    COMSTAT Status;
    ZeroMemory(&Status, sizeof(Status));
    if (!ClearCommError(Handle, &Errors, &Status)) {
        return TCOMReadStatus::Gone;
    }
    if (Status.cbInQue == 0) {
        return TCOMReadStatus::Nothing;
    }
    const DWORD Want = static_cast<DWORD>(
        std::min({static_cast<std::size_t>(Status.cbInQue), Size, COMReadBufferSize}));
    DWORD Got = 0;
    if (!ReadFile(Handle, Buffer, Want, &Got, nullptr)) {
        Count = -1;
        return TCOMReadStatus::Gone;
    }
    Count = static_cast<int>(Got);
    return Got > 0 ? TCOMReadStatus::Bytes : TCOMReadStatus::Nothing;
}

std::size_t WriteCOM(TCOMHandle Handle, const void* Bytes, std::size_t Count) {
    if (Bytes == nullptr || Count == 0) {
        return 0;
    }
    const DWORD Length = static_cast<DWORD>(std::min<std::size_t>(Count, MAXDWORD));
    DWORD Wrote = 0;
    if (!WriteFile(Handle, Bytes, Length, &Wrote, nullptr)) {
        return 0;
    }
    return Wrote;
}
