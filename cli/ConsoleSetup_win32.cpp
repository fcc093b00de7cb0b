#include "cli/ConsoleSetup.h"

#include "cli/InterruptSignals.h"
#include "text/Utf8.h"

#include <windows.h>

#include <io.h>

#include <cerrno>
#include <iostream>
#include <streambuf>
#include <string>

namespace {

// One of the standard streams. On a console the text goes out as UTF-16
// through WriteConsoleW, which every console shows right, whatever its code
// page (bytes written to it are read in its code page, and UTF-8 there comes
// out garbled on some consoles). To a file or a pipe the UTF-8 bytes go out
// as before, through the run-time library (line ends as CR LF); when the
// reader of the pipe has gone, that is noted as POSIX's SIGPIPE would be.
class TStandardStream : public std::streambuf {
public:
    TStandardStream(DWORD Which, int Descriptor) : FDescriptor(Descriptor) {
        const HANDLE Handle = GetStdHandle(Which);
        DWORD Mode = 0;
        if (Handle != INVALID_HANDLE_VALUE && Handle != nullptr &&
            GetConsoleMode(Handle, &Mode) != 0) {
            FConsole = Handle;
        }
        setp(FBuffer, FBuffer + sizeof FBuffer);
    }

protected:
    int_type overflow(int_type C) override {
        if (!Flush()) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(C, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(C);
            pbump(1);
        }
        return traits_type::not_eof(C);
    }
    int sync() override { return Flush() ? 0 : -1; }

private:
    bool Flush() {
        FPending.append(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(FBuffer, FBuffer + sizeof FBuffer);
        if (FFailed) {
            FPending.clear();
            return false;
        }
        const bool Ok = FConsole != nullptr ? WriteConsole() : WriteBytes();
        FFailed = !Ok;
        return Ok;
    }

    bool WriteConsole() {
        // A character cut by the end of a buffer waits for the rest of it.
        const std::size_t Whole = CompleteLength(FPending);
        if (Whole == 0) {
            return true;
        }
        const int Size = static_cast<int>(Whole);
        std::wstring Wide(static_cast<std::size_t>(Size), L'\0');
        const int Length =
            MultiByteToWideChar(CP_UTF8, 0, FPending.data(), Size, Wide.data(), Size);
        FPending.erase(0, Whole);
        for (int Done = 0; Done < Length;) {
            DWORD Wrote = 0;
            if (WriteConsoleW(FConsole, Wide.data() + Done, static_cast<DWORD>(Length - Done),
                              &Wrote, nullptr) == 0 ||
                Wrote == 0) {
                return false;
            }
            Done += static_cast<int>(Wrote);
        }
        return true;
    }

    bool WriteBytes() {
        std::size_t Done = 0;
        while (Done < FPending.size()) {
            const int Wrote = _write(FDescriptor, FPending.data() + Done,
                                     static_cast<unsigned>(FPending.size() - Done));
            if (Wrote <= 0) {
                // Windows says ERROR_NO_DATA ("the pipe is being closed"),
                // Wine ERROR_PIPE_NOT_CONNECTED.
                const DWORD Error = GetLastError();
                if (errno == EPIPE || Error == ERROR_NO_DATA || Error == ERROR_BROKEN_PIPE ||
                    Error == ERROR_PIPE_NOT_CONNECTED) {
                    NoteInterrupt(ReaderGoneSignal);
                }
                FPending.clear();
                return false;
            }
            Done += static_cast<std::size_t>(Wrote);
        }
        FPending.clear();
        return true;
    }

    int FDescriptor;
    HANDLE FConsole = nullptr;
    bool FFailed = false;
    char FBuffer[4096];
    std::string FPending; // written out by the next Flush (a cut character stays)
};

} // namespace

void PrepareConsole() {
    // Kept to the end: the streams are flushed after every static object
    // of the program is gone.
    static auto* const Out = new TStandardStream(STD_OUTPUT_HANDLE, 1);
    static auto* const Err = new TStandardStream(STD_ERROR_HANDLE, 2);
    std::cout.rdbuf(Out);
    std::cerr.rdbuf(Err);
}
