// The POSIX serial backend on real pseudo-terminals.
#include "serial/COMUtils.h"
#include "tests/support/PtyPair.h"
#include "tests/support/ReceiveCOM.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Drives the serial functions against a pseudo-terminal: the port is opened on the slave side,
// while the test plays the attached device by writing and reading on the master side. The slave
// descriptor kept by the pair also lets a test read the line's settings and exclusive flag
// independently of the port under test, since both belong to the terminal and not to one
// descriptor. Failure cases that need no terminal run apart from the fixture and compare the
// number of open descriptors before and after.
constexpr std::uint32_t Baud = 19200;

// Covers the values a cooked line would act on, such as 0x03 (interrupt), 0x0D (turned into a line
// feed), and 0x11 and 0x13 (flow control).
std::string AllByteValues() {
    std::string Bytes;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
    // end.
    for (int Value = 0; Value < 256; ++Value) {
        Bytes += static_cast<char>(Value);
    }
    return Bytes;
}

// Counts the entries of /proc/self/fd, which include the descriptor the iteration itself holds.
// That extra one is in every result, so only the comparison of two counts means anything.
std::size_t OpenDescriptors() {
    std::size_t Count = 0;
    for ([[maybe_unused]] const auto& Entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++Count;
    }
    return Count;
}

class COMUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Pty.Valid()); }
    void TearDown() override { CloseCOMPort(Port, &Backup); }

    void Open() {
        TCOMOpenError Error;
        ASSERT_TRUE(OpenCOMPort(Pty.SlavePath(), Baud, Port, &Error, &Backup)) << Error.SystemText;
        ASSERT_NE(Port, NoCOMPort);
    }

    TPtyPair Pty;
    TCOMHandle Port = NoCOMPort;
    TCOMLineBackup Backup; // the line as it was, the holder's to give back
};

// The line is raw while the port is open; closing it gives back what the
// line had before, so a terminal used as a port is not left raw.
TEST_F(COMUtilsTest, openSetsRawEightBitLineAndCloseGivesItBack) {
    termios Before{};
    ASSERT_EQ(tcgetattr(Pty.Slave(), &Before), 0);
    ASSERT_NE(Before.c_lflag & ICANON, 0u) << "a fresh pty should start cooked";

    Open();
    termios Line{};
    ASSERT_EQ(tcgetattr(Pty.Slave(), &Line), 0);
    EXPECT_EQ(Line.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
    EXPECT_EQ(Line.c_iflag &
                  (ICRNL | INLCR | IGNCR | IXON | IXOFF | IXANY | ISTRIP | PARMRK | BRKINT),
              0u);
    EXPECT_EQ(Line.c_oflag & OPOST, 0u);
    EXPECT_EQ(Line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(Line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(Line.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(Line.c_cc[VMIN], 0);
    EXPECT_EQ(Line.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetispeed(&Line), static_cast<speed_t>(B19200));
    EXPECT_EQ(cfgetospeed(&Line), static_cast<speed_t>(B19200));

    ASSERT_TRUE(CloseCOMPort(Port, &Backup));
    EXPECT_FALSE(Backup.Kept);
    termios After{};
    ASSERT_EQ(tcgetattr(Pty.Slave(), &After), 0);
    EXPECT_EQ(After.c_iflag, Before.c_iflag);
    EXPECT_EQ(After.c_oflag, Before.c_oflag);
    EXPECT_EQ(After.c_cflag, Before.c_cflag);
    EXPECT_EQ(After.c_lflag, Before.c_lflag);
    EXPECT_EQ(std::memcmp(After.c_cc, Before.c_cc, sizeof After.c_cc), 0);
    EXPECT_EQ(cfgetospeed(&After), cfgetospeed(&Before));
}

TEST_F(COMUtilsTest, unsupportedBaudIsRefused) {
    Open();
    EXPECT_FALSE(SetCOMParams(Port, 12345));
    // A refused rate leaves the port usable: the next valid one is accepted on the same handle.
    EXPECT_TRUE(SetCOMParams(Port, 115200));
    // The port must be given up first, or the open below would fail as Busy before showing how it
    // treats the rate.
    ASSERT_TRUE(CloseCOMPort(Port));

    TCOMOpenError Error;
    EXPECT_FALSE(OpenCOMPort(Pty.SlavePath(), 12345, Port, &Error));
    EXPECT_EQ(Port, NoCOMPort);
    EXPECT_EQ(Error.Kind, TCOMOpenFailure::Setup);
}

TEST_F(COMUtilsTest, everyByteValuePassesUntranslatedBothWays) {
    Open();
    const std::string Bytes = AllByteValues();

    ASSERT_TRUE(Pty.Write(Bytes));
    EXPECT_EQ(ReceiveCOM(Port, Bytes.size()), Bytes);

    EXPECT_EQ(WriteCOM(Port, Bytes.data(), Bytes.size()), Bytes.size());
    EXPECT_EQ(Pty.Read(Bytes.size()), Bytes);

    // The carriage return has to reach the far end as it is, with no line feed added or put in its
    // place.
    EXPECT_EQ(WriteCOMString(Port, "+v\r"), 3u);
    EXPECT_EQ(Pty.Read(3), "+v\r");
}

TEST_F(COMUtilsTest, zeroBytesBecomeBlanksOnlyInText) {
    Open();
    // The length is given because the text starts with a zero byte: without it the string would
    // end there and be empty. The ten bytes are two zeros, A, OK, two CR LF pairs and 0xFF.
    const std::string Sent("\0A\r\n\0OK\r\n\xFF", 10);

    ASSERT_TRUE(Pty.Write(Sent));
    EXPECT_EQ(ReceiveCOM(Port, Sent.size()), Sent);

    ASSERT_TRUE(Pty.Write(Sent));
    // ReadCOMString is called just once, so all ten bytes must have crossed the pty before it
    // runs. ReceiveCOM above is told how many bytes to expect instead.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Old content shows that the read replaces the string and does not append to it.
    std::string Text = "old";
    ReadCOMString(Port, Text);
    EXPECT_EQ(Text, std::string(" A\r\n OK\r\n\xFF"));
}

TEST_F(COMUtilsTest, readingWithNothingWaitingGivesNothing) {
    Open();
    std::uint8_t Buffer[16];
    EXPECT_EQ(ReadCOM(Port, Buffer, sizeof(Buffer)), 0);
    std::string Text = "left over";
    ReadCOMString(Port, Text);
    EXPECT_EQ(Text, "");
}

TEST_F(COMUtilsTest, readTakesNoMoreThanTheBuffer) {
    Open();
    const std::string Bytes(100, 'x');
    ASSERT_TRUE(Pty.Write(Bytes));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    std::uint8_t Buffer[16];
    // Of the 100 bytes, 16 fill the buffer; the other 84 must still be waiting for the next read,
    // not dropped.
    EXPECT_EQ(ReadCOM(Port, Buffer, sizeof(Buffer)), 16);
    EXPECT_EQ(ReceiveCOM(Port, 84).size(), 84u);
}

TEST_F(COMUtilsTest, openPurgesWhatWasWaiting) {
    // Bytes sent before the port opened are not the reply to anything.
    termios Line{};
    ASSERT_EQ(tcgetattr(Pty.Slave(), &Line), 0);
    // A cooked line holds input back until a line end, and "stale" has none. Raw mode makes the
    // five bytes readable at once, so they are really waiting when the port opens.
    cfmakeraw(&Line);
    ASSERT_EQ(tcsetattr(Pty.Slave(), TCSANOW, &Line), 0);
    ASSERT_TRUE(Pty.Write("stale"));
    // Bytes still on their way during the open would arrive after the purge and fail the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    Open();
    std::uint8_t Buffer[16];
    EXPECT_EQ(ReadCOM(Port, Buffer, sizeof(Buffer)), 0);
}

TEST_F(COMUtilsTest, closingTwiceIsHarmless) {
    Open();
    // Closing resets Port to NoCOMPort, so the number is kept to ask the system about the
    // descriptor itself.
    const int Fd = Port;
    EXPECT_TRUE(CloseCOMPort(Port));
    EXPECT_EQ(Port, NoCOMPort);
    EXPECT_EQ(fcntl(Fd, F_GETFD), -1) << "the descriptor should be closed";
    EXPECT_TRUE(CloseCOMPort(Port));
    EXPECT_EQ(Port, NoCOMPort);
}

// Whether the terminal refuses further opens (root is let in all the same,
// which is why the open also takes a lock).
bool Exclusive(int Fd) {
    int Flag = -1;
    // A failed query counts as not exclusive; Flag is looked at only when the call succeeded.
    return ioctl(Fd, TIOCGEXCL, &Flag) == 0 && Flag != 0;
}

TEST_F(COMUtilsTest, secondOpenIsRefusedAsBusyUntilClosed) {
    Open();
    EXPECT_TRUE(Exclusive(Pty.Slave()));
    TCOMHandle Second = NoCOMPort;
    TCOMOpenError Error;
    // The second open comes from the same process, so the claim has to work between two handles of
    // one program as well as between programs.
    EXPECT_FALSE(OpenCOMPort(Pty.SlavePath(), Baud, Second, &Error));
    EXPECT_EQ(Second, NoCOMPort);
    EXPECT_EQ(Error.Kind, TCOMOpenFailure::Busy);
    EXPECT_FALSE(Error.SystemText.empty());

    // The refused open must not have lifted the first holder's claim.
    EXPECT_TRUE(Exclusive(Pty.Slave()));
    // The error argument may be left out; the refusal is the same.
    EXPECT_FALSE(OpenCOMPort(Pty.SlavePath(), Baud, Second));

    // Closing gives the line up, for everyone.
    ASSERT_TRUE(CloseCOMPort(Port));
    EXPECT_FALSE(Exclusive(Pty.Slave()));
    EXPECT_TRUE(OpenCOMPort(Pty.SlavePath(), Baud, Second));
    EXPECT_TRUE(CloseCOMPort(Second));
}

TEST_F(COMUtilsTest, lineMadeExclusiveByAnotherProgramIsBusyEvenForRoot) {
    // Another program holds the line exclusively but takes no lock.
    ASSERT_EQ(ioctl(Pty.Slave(), TIOCEXCL), 0);
    TCOMOpenError Error;
    EXPECT_FALSE(OpenCOMPort(Pty.SlavePath(), Baud, Port, &Error));
    EXPECT_EQ(Port, NoCOMPort);
    EXPECT_EQ(Error.Kind, TCOMOpenFailure::Busy);
    // The flag belongs to the other holder, so a refused open has to leave it set.
    EXPECT_TRUE(Exclusive(Pty.Slave()));
    ASSERT_EQ(ioctl(Pty.Slave(), TIOCNXCL), 0);
}

// A terminal program such as minicom holds a port by a lock file in
// /var/lock (LCK..NAME, its process id inside), without flock or TIOCEXCL:
// the port is busy and not even opened, by its own name or the name of a
// link to it. A stale file (its process gone), this program's own and one
// that names no process hold nothing.
TEST_F(COMUtilsTest, portHeldByTheLockFileOfALiveProgramIsBusy) {
    if (access("/var/lock", W_OK) != 0) {
        GTEST_SKIP() << "/var/lock is not writable here";
    }
    // Makes a process id that surely belonged to a process and no longer does. The wait is needed
    // because an exited child keeps its id until its parent has collected it.
    const pid_t Gone = fork();
    ASSERT_GE(Gone, 0);
    if (Gone == 0) {
        _exit(0);
    }
    ASSERT_EQ(waitpid(Gone, nullptr, 0), Gone);
    auto Pid = [](pid_t Value) {
        char Text[16];
        // Pads the id to ten columns and ends the line: 1 becomes nine blanks, "1" and a line
        // feed. Ten digits, the line feed and the closing zero fit in the 16 bytes.
        std::snprintf(Text, sizeof Text, "%10d\n", static_cast<int>(Value));
        return std::string(Text);
    };
    // The process id in the name keeps test runs side by side from sharing a link or a lock file.
    const std::string Name = "ttyLockTest" + std::to_string(getpid());
    const std::filesystem::path Link = std::filesystem::temp_directory_path() / Name;
    std::filesystem::remove(Link);
    std::filesystem::create_symlink(Pty.SlavePath(), Link);
    // Only the last part of the path counts for a lock name: a slave at /dev/pts/3 would give
    // LCK..3.
    const std::string Device = std::filesystem::path(Pty.SlavePath()).filename().string();
    // Process 1 stands for a live foreign program, as it runs for as long as the system does.
    const struct {
        std::string LockName;
        std::string Content;
        bool Busy;
    } Cases[] = {
        {Name, Pid(1), true},         // by the link's name
        {Name, "1", true},            // no padding
        {Device, Pid(1), true},       // by the device's name
        {Name, Pid(Gone), false},     // stale
        {Name, Pid(getpid()), false}, // our own
        {Name, "locked\n", false},
        {Name, "", false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.LockName + ": [" + C.Content + "]");
        const std::string Lock = "/var/lock/LCK.." + C.LockName;
        // The temporary stream is closed at the end of this statement, so the content is on file
        // before the open and its descriptor is not in the count below.
        std::ofstream(Lock, std::ios::binary) << C.Content;
        TCOMOpenError Error;
        const std::size_t Before = OpenDescriptors();
        EXPECT_EQ(OpenCOMPort(Link.string(), Baud, Port, &Error), !C.Busy);
        EXPECT_EQ(Error.Kind, C.Busy ? TCOMOpenFailure::Busy : TCOMOpenFailure::None);
        if (C.Busy) {
            // Checked for refused opens only, since a successful one rightly holds a descriptor at
            // this point.
            EXPECT_EQ(OpenDescriptors(), Before);
        }
        CloseCOMPort(Port);
        // A lock left behind would decide the next case: the one for process 1 under the link's
        // name would hide whether the device's name is looked at.
        std::filesystem::remove(Lock);
    }
    std::filesystem::remove(Link);
}

TEST_F(COMUtilsTest, unpluggedPortReadsNothingAndDoesNotHang) {
    Open();
    ASSERT_TRUE(Pty.Write("OK"));
    // Closing the master hangs up the slave, as pulling out an adapter would; the unread "OK" is
    // expected to be lost with it.
    Pty.CloseMaster();

    std::uint8_t Buffer[16];
    EXPECT_EQ(ReadCOM(Port, Buffer, sizeof(Buffer)), 0);
    std::string Text;
    ReadCOMString(Port, Text);
    EXPECT_EQ(Text, "");
    EXPECT_EQ(WriteCOMString(Port, "+v\r"), 0u);
    EXPECT_TRUE(CloseCOMPort(Port));
}

// A read says what it found: bytes, nothing waiting, or a line whose far
// side has gone (the query of waiting bytes fails), which the plain read
// cannot tell from nothing.
TEST_F(COMUtilsTest, readSaysBytesNothingOrGone) {
    Open();
    std::uint8_t Buffer[16];
    // Neither a byte count nor the expected 0, so the check below proves that the call sets Count.
    // It is put back before the second use for the same reason.
    int Count = -2;
    EXPECT_EQ(ReadCOMWaiting(Port, Buffer, sizeof(Buffer), Count), TCOMReadStatus::Nothing);
    EXPECT_EQ(Count, 0);

    // The pseudo-terminal hands the bytes over a moment later.
    ASSERT_TRUE(Pty.Write("OK"));
    std::string Text;
    TCOMReadStatus Status = TCOMReadStatus::Nothing;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Any status but Nothing ends the loop, so Gone fails the check below at once instead of using
    // up the five seconds.
    while (Status == TCOMReadStatus::Nothing && std::chrono::steady_clock::now() < Deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Status = ReadCOMText(Port, Text);
    }
    EXPECT_EQ(Status, TCOMReadStatus::Bytes);
    EXPECT_EQ(Text, "OK");

    Pty.CloseMaster();
    Count = -2;
    EXPECT_EQ(ReadCOMWaiting(Port, Buffer, sizeof(Buffer), Count), TCOMReadStatus::Gone);
    EXPECT_EQ(Count, 0);
    EXPECT_EQ(ReadCOMText(Port, Text), TCOMReadStatus::Gone);
    EXPECT_EQ(Text, "");
    EXPECT_TRUE(CloseCOMPort(Port));
}

TEST_F(COMUtilsTest, writeToAStalledLineGivesUpWithPartOfTheBytes) {
    Open();
    // Nobody reads the master: the pty's buffers fill and stay full.
    const std::string Bytes(1 << 20, 'x');
    // The result is the number of bytes taken before giving up; callers have to compare it with
    // the length they asked for.
    const std::size_t Wrote = WriteCOM(Port, Bytes.data(), Bytes.size());
    EXPECT_GT(Wrote, 0u);
    EXPECT_LT(Wrote, Bytes.size());
}

TEST_F(COMUtilsTest, writeWaitsForRoomWhileTheFarEndReads) {
    Open();
    const std::string Bytes(256 * 1024, 'y');
    std::string Received;
    // Reads on a second thread, because WriteCOM blocks this one until the far end has made room.
    std::thread Reader([&] { Received = Pty.Read(Bytes.size(), 5000); });
    EXPECT_EQ(WriteCOM(Port, Bytes.data(), Bytes.size()), Bytes.size());
    // Received is written by the thread and may be looked at only after the join.
    Reader.join();
    EXPECT_EQ(Received.size(), Bytes.size());
}

// Title becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores. Name is what is passed to OpenCOMPort.
struct TOpenFailureCase {
    const char* Title;
    std::string Name;
    TCOMOpenFailure Kind;
};

// Names the case in test listings.
void PrintTo(const TOpenFailureCase& Case, std::ostream* Out) {
    *Out << Case.Title;
}

class COMOpenFailureTest : public ::testing::TestWithParam<TOpenFailureCase> {};

TEST_P(COMOpenFailureTest, failsWithoutLeavingADescriptor) {
    const std::size_t Before = OpenDescriptors();
    // An arbitrary value other than NoCOMPort, to show that a failed open resets the handle and
    // does not merely leave it alone.
    TCOMHandle Port = 12345;
    TCOMOpenError Error;
    EXPECT_FALSE(OpenCOMPort(GetParam().Name, Baud, Port, &Error));
    EXPECT_EQ(Port, NoCOMPort);
    EXPECT_EQ(Error.Kind, GetParam().Kind);
    EXPECT_EQ(OpenDescriptors(), Before);
}

// Called while the parameter list is built, before the tests run. The file is created empty and
// closed again, so it adds no descriptor to the counts.
std::string RegularFile() {
    const std::string Path = ::testing::TempDir() + "/not-a-port";
    std::FILE* File = std::fopen(Path.c_str(), "w");
    if (File != nullptr) {
        std::fclose(File);
    }
    return Path;
}

// Names that lead to nothing give NotFound. /dev/null and a regular file exist but are not
// terminals, so they fail as Setup.
INSTANTIATE_TEST_SUITE_P(
    Cases, COMOpenFailureTest,
    ::testing::Values(
        TOpenFailureCase{"emptyName", "", TCOMOpenFailure::NotFound},
        TOpenFailureCase{"missingPath", "/dev/no-such-port-here", TCOMOpenFailure::NotFound},
        TOpenFailureCase{"bareNameUnderDev", "no-such-port-here", TCOMOpenFailure::NotFound},
        TOpenFailureCase{"devNull", "/dev/null", TCOMOpenFailure::Setup},
        TOpenFailureCase{"regularFile", RegularFile(), TCOMOpenFailure::Setup}),
    [](const auto& Info) { return std::string(Info.param.Title); });

TEST(COMOpenError, carriesTheSystemsWording) {
    TCOMHandle Port = NoCOMPort;
    TCOMOpenError Error;
    ASSERT_FALSE(OpenCOMPort("/dev/no-such-port-here", Baud, Port, &Error));
    EXPECT_EQ(Error.Code, ENOENT);
    // Compared with strerror at run time and not with fixed words, because the wording depends on
    // the system and its locale.
    EXPECT_EQ(Error.SystemText, std::strerror(ENOENT));
}

} // namespace
