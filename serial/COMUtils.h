// Serial port access: plain functions over the platform's native port handle.
// They never raise, never block waiting for data and keep no state: the
// caller holds the handle and, when it wants the port's line settings given
// back on close (TCOMPort does), their backup.
#pragma once

#include "serial/COMHandle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Largest number of bytes one read takes.
inline constexpr std::size_t COMReadBufferSize = 32768;

// Why an open failed, for the user's detail text.
enum class TCOMOpenFailure {
    None,
    NotFound,     // no such device
    AccessDenied, // no permission (on Linux: not in the device's group)
    Busy,         // held by another program
    Setup,        // opened, but the line could not be set up
    Other,
};

struct TCOMOpenError {
    TCOMOpenFailure Kind = TCOMOpenFailure::None;
    long long Code = 0;     // errno or GetLastError()
    std::string SystemText; // the system's own wording (UTF-8), may be empty
};

// Opens and prepares `Name` at `Baud`, 8N1, RTS raised, DTR lowered, queues
// purged. On POSIX a name without "/" is taken under /dev/. True when open;
// `Handle` holds the handle, or NoCOMPort on failure (and `Error`, when
// given, says why). `Backup`, when given, keeps the line settings the port
// had before (POSIX; nothing on Windows).
bool OpenCOMPort(const std::string& Name, std::uint32_t Baud, TCOMHandle& Handle,
                 TCOMOpenError* Error = nullptr, TCOMLineBackup* Backup = nullptr);

// True when the open failed because the process (or the system) had no file
// descriptor or handle left (EMFILE, ENFILE; on Windows too many open
// files): the port may be fine, and an open once others are closed may work.
bool COMOpenLackedHandles(const TCOMOpenError& Error);

// Applies `Baud` 8N1 with RTS enabled to an open port.
bool SetCOMParams(TCOMHandle Handle, std::uint32_t Baud);

// Closes the port (flushing output first), giving back the line settings of
// `Backup` when it holds them. True when closed or none was open; then
// `Handle` becomes NoCOMPort and `Backup` is emptied.
bool CloseCOMPort(TCOMHandle& Handle, TCOMLineBackup* Backup = nullptr);

// What a read found: bytes, nothing waiting, or a port that is gone (the
// query of waiting bytes failed, as after an unplug, or the read itself).
enum class TCOMReadStatus { Bytes, Nothing, Gone };

// Reads exactly the bytes waiting (at most `Size`, at most
// COMReadBufferSize) and says what it found. `Count` is what ReadCOM returns.
TCOMReadStatus ReadCOMWaiting(TCOMHandle Handle, std::uint8_t* Buffer, std::size_t Size,
                              int& Count);

// Reads exactly the bytes waiting (at most `Size`, at most
// COMReadBufferSize). 0 when nothing waits or the query failed, -1 when the
// read itself failed.
int ReadCOM(TCOMHandle Handle, std::uint8_t* Buffer, std::size_t Size);

// What is waiting, as 8-bit text, zero bytes replaced by blanks; empty when
// nothing waits or the read failed.
void ReadCOMString(TCOMHandle Handle, std::string& Text);
// The same, saying what the read found.
TCOMReadStatus ReadCOMText(TCOMHandle Handle, std::string& Text);

// Writes the bytes; returns the count the system reports written (0 on
// failure).
std::size_t WriteCOM(TCOMHandle Handle, const void* Bytes, std::size_t Count);
std::size_t WriteCOMString(TCOMHandle Handle, const std::string& Text);
