// The serial backend between two real ports joined like a null-modem cable:
// bytes written on one arrive on the other. The ports come from the
// environment (DS_TEST_PORT_A, DS_TEST_PORT_B): under Wine two COM ports
// mapped onto a bridged pair of pseudo-terminals, on Linux the two
// pseudo-terminals themselves (tests/wine/with-pty-pair.sh sets both up).
#include "serial/COMUtils.h"
#include "tests/support/ReceiveCOM.h"
#include "tests/wine/PortPairPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr std::uint32_t Baud = 19200;

// An unset variable gives an empty name, since a std::string must not be built from a null
// pointer.
std::string PortFromEnvironment(const char* Variable) {
    const char* Value = std::getenv(Variable);
    return Value != nullptr ? Value : "";
}

// Opens both ports afresh for each test. When SetUp fails, the test body is skipped but TearDown
// still runs, so the handles start as NoCOMPort, which CloseCOMPort accepts.
class COMPortPairTest : public ::testing::Test {
protected:
    void SetUp() override {
        NameA = PortFromEnvironment("DS_TEST_PORT_A");
        NameB = PortFromEnvironment("DS_TEST_PORT_B");
        ASSERT_FALSE(NameA.empty() || NameB.empty())
            << "set DS_TEST_PORT_A and DS_TEST_PORT_B to two joined ports";
        TCOMOpenError Error;
        ASSERT_TRUE(OpenCOMPort(NameA, Baud, A, &Error)) << NameA << ": " << Error.SystemText;
        ASSERT_TRUE(OpenCOMPort(NameB, Baud, B, &Error)) << NameB << ": " << Error.SystemText;
    }
    void TearDown() override {
        CloseCOMPort(A);
        CloseCOMPort(B);
    }

    std::string NameA, NameB;
    TCOMHandle A = NoCOMPort;
    TCOMHandle B = NoCOMPort;
};

TEST_F(COMPortPairTest, openSetsTheLineTo19200EightNoneOne) {
    for (const TCOMHandle Port : {A, B}) {
        TLineSettings Line;
        ASSERT_TRUE(ReadLineSettings(Port, Line));
        EXPECT_EQ(Line.Baud, Baud);
        EXPECT_EQ(Line.DataBits, 8);
        EXPECT_EQ(Line.Parity, 'N');
        EXPECT_EQ(Line.StopBits, 1);
    }
}

// The 256 values include carriage return, line feed, Ctrl-C and XON/XOFF, which a terminal line
// not in raw mode may translate or swallow.
TEST_F(COMPortPairTest, everyByteValueCrossesUntranslatedBothWays) {
    std::string Bytes;
    for (int Value = 0; Value < 256; ++Value) {
        Bytes += static_cast<char>(Value);
    }
    for (const auto& [From, To] : {std::pair{A, B}, std::pair{B, A}}) {
        EXPECT_EQ(WriteCOM(From, Bytes.data(), Bytes.size()), Bytes.size());
        EXPECT_EQ(ReceiveCOM(To, Bytes.size()), Bytes);
    }
}

TEST_F(COMPortPairTest, textReadTurnsZeroBytesIntoBlanks) {
    // The length is explicit because the text begins with a zero byte: 1 + 4 + 2 + 1 + 2 = 10.
    EXPECT_EQ(WriteCOMString(A, std::string("\0TQH3\r\n\0OK", 10)), 10u);
    std::string Text;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (Text.size() < 10 && std::chrono::steady_clock::now() < Deadline) {
        // ReadCOMString must replace this even when nothing has arrived, or "stale" would turn up
        // in Text.
        std::string Piece = "stale";
        ReadCOMString(B, Piece);
        Text += Piece;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(Text, " TQH3\r\n OK");
}

TEST_F(COMPortPairTest, readingWithNothingWaitingGivesNothing) {
    std::uint8_t Buffer[16];
    EXPECT_EQ(ReadCOM(B, Buffer, sizeof(Buffer)), 0);
    std::string Text = "left over";
    ReadCOMString(B, Text);
    EXPECT_EQ(Text, "");
}

TEST_F(COMPortPairTest, closedPortCanBeOpenedAgainAndClosingTwiceIsHarmless) {
    ASSERT_TRUE(CloseCOMPort(A));
    // The first close resets the handle through the reference, so the second one receives
    // NoCOMPort and still reports success.
    EXPECT_EQ(A, NoCOMPort);
    EXPECT_TRUE(CloseCOMPort(A));
    EXPECT_EQ(A, NoCOMPort);

    // Opened into the member again, so that TearDown closes the new handle.
    ASSERT_TRUE(OpenCOMPort(NameA, Baud, A));
    EXPECT_EQ(WriteCOMString(A, "+v\r"), 3u);
    EXPECT_EQ(ReceiveCOM(B, 3), "+v\r");
}

TEST_F(COMPortPairTest, openOfAMissingPortFailsAndLeavesNoHandle) {
    for (const std::string& Name : {std::string(), MissingPortName()}) {
        // Starts with a live handle's value, so the check for NoCOMPort passes only if the failed
        // open itself resets it. The member A keeps its value for TearDown.
        TCOMHandle Port = A;
        EXPECT_FALSE(OpenCOMPort(Name, Baud, Port)) << "'" << Name << "'";
        EXPECT_EQ(Port, NoCOMPort);
    }
    TCOMHandle Port = NoCOMPort;
    TCOMOpenError Error;
    ASSERT_FALSE(OpenCOMPort(MissingPortName(), Baud, Port, &Error));
    EXPECT_EQ(Error.Kind, TCOMOpenFailure::NotFound) << Error.Code << " " << Error.SystemText;
    EXPECT_FALSE(Error.SystemText.empty());
}

} // namespace
