// The simulated detector, spoken to through the real serial functions.
#include "serial/COMUtils.h"
#include "sim/TSimulatedDetector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// What one poll of the port brought, in order.
using TChunks = std::vector<std::string>;

std::string Joined(const TChunks& Chunks) {
    std::string All;
    for (const std::string& Chunk : Chunks) {
        All += Chunk;
    }
    return All;
}

// The size test comes first because the subtraction would wrap around for a `Text` shorter than
// `End`.
bool EndsWith(const std::string& Text, const std::string& End) {
    return Text.size() >= End.size() &&
           Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

// The members are public because the lambdas in the fault cases call them from outside the class.
class SimulatedDetectorTest : public ::testing::Test {
public:
    // Runs after a failed ASSERT as well. The port is closed while the detector at its other end
    // still exists.
    void TearDown() override {
        CloseCOMPort(Port);
        Detector.reset();
    }

    // Returns void, as Send does, because the ASSERT macros need that in a function that uses
    // them.
    void Start(TSimOptions Options = {}) {
        Detector = std::make_unique<TSimulatedDetector>(Options);
        ASSERT_TRUE(Detector->Start());
        ASSERT_FALSE(Detector->PortPath().empty());
        ASSERT_TRUE(OpenCOMPort(Detector->PortPath(), 19200, Port));
    }

    // Adds no carriage return, so a test can send part of a command or several at once; Exchange
    // adds it.
    void Send(const std::string& Command) {
        ASSERT_EQ(WriteCOMString(Port, Command), Command.size());
    }

    // Polls the port until `Done` holds for everything read, or `TimeoutMs`.
    TChunks Collect(const std::function<bool(const std::string&)>& Done,
                    std::chrono::milliseconds Timeout = 2000ms) {
        TChunks Chunks;
        std::string All;
        const auto Deadline = std::chrono::steady_clock::now() + Timeout;
        // `Done` sees all the text so far, not just the last chunk, so an ending split over two
        // polls is still found. A chunk is kept whole, so the result can run past the point where
        // `Done` first held.
        while (!Done(All) && std::chrono::steady_clock::now() < Deadline) {
            std::uint8_t Buffer[COMReadBufferSize];
            const int Size = ReadCOM(Port, Buffer, sizeof(Buffer));
            if (Size > 0) {
                Chunks.emplace_back(reinterpret_cast<const char*>(Buffer),
                                    static_cast<std::size_t>(Size));
                All += Chunks.back();
            } else {
                std::this_thread::sleep_for(2ms);
            }
        }
        return Chunks;
    }

    // A complete reply: up to its final "OK" or "ERROR" line.
    std::string Reply(std::chrono::milliseconds Timeout = 2000ms) {
        // Two replies that arrive in one poll come back as one text, since only the end of
        // everything read is tested.
        return Joined(Collect(
            [](const std::string& All) {
                return EndsWith(All, "OK\r\n") || EndsWith(All, "ERROR\r\n");
            },
            Timeout));
    }

    std::string Exchange(const std::string& Command) {
        Send(Command + "\r");
        return Reply();
    }

    // Everything that arrives within `Time`.
    std::string Everything(std::chrono::milliseconds Time) {
        // The condition never holds, so this takes the full `Time`. That is what lets a test prove
        // silence, or catch bytes after the final "OK".
        return Joined(Collect([](const std::string&) { return false; }, Time));
    }

    std::unique_ptr<TSimulatedDetector> Detector;
    TCOMHandle Port = NoCOMPort;
};

// The steps share one detector, so their order matters: each query checks the mode left by the
// writes before it. "+ms=02" and "+ms=1" are refused and leave the mode at 01, as the next "+ms"
// shows.
TEST_F(SimulatedDetectorTest, answersTheProtocol) {
    Start();
    const struct {
        const char* Command;
        const char* Reply;
    } Steps[] = {
        {"+v", "TQH3.001.007\r\nOK\r\n"},
        {"+ms", "01\r\nOK\r\n"},
        {"+mt", "01\r\nOK\r\n"},
        {"+ms=00", "OK\r\n"},
        {"+ms", "00\r\nOK\r\n"},
        {"+mt", "01\r\nOK\r\n"},
        {"+mt=00", "OK\r\n"},
        {"+mt", "00\r\nOK\r\n"},
        {"+ms=01", "OK\r\n"},
        {"+ms", "01\r\nOK\r\n"},
        {"+ms=02", "ERROR\r\n"},
        {"+ms=1", "ERROR\r\n"},
        {"+ms", "01\r\nOK\r\n"},
        {"+x", "ERROR\r\n"},
        {"+V", "ERROR\r\n"},
    };
    std::vector<std::string> Sent;
    for (const auto& Step : Steps) {
        EXPECT_EQ(Exchange(Step.Command), Step.Reply) << Step.Command;
        Sent.push_back(Step.Command);
    }
    // Refused commands are recorded too, without their carriage return.
    EXPECT_EQ(Detector->Commands(), Sent);
    EXPECT_EQ(Detector->LoopMode(), 1);
    EXPECT_EQ(Detector->TamperMode(), 0);
    EXPECT_EQ(Detector->Overlaps(), 0);
}

TEST_F(SimulatedDetectorTest, takesOptionsAndIgnoresLineFeeds) {
    TSimOptions Options;
    Options.Firmware = "TKC3.001.009";
    Options.LoopMode = 0;
    Start(Options);
    // The line feeds before the command and after its carriage return must neither become part of
    // "+v" nor count as a command of their own.
    Send("\n+v\r\n");
    EXPECT_EQ(Reply(), "TKC3.001.009\r\nOK\r\n");
    // A command may come in several writes; it is complete only at the carriage return.
    Send("+m");
    Send("s\r");
    EXPECT_EQ(Reply(), "00\r\nOK\r\n");
    EXPECT_EQ(Detector->Commands(), (std::vector<std::string>{"+v", "+ms"}));
}

TEST_F(SimulatedDetectorTest, keepsAnsweringAcrossReopens) {
    Start();
    EXPECT_EQ(Exchange("+ms=00"), "OK\r\n");
    ASSERT_TRUE(CloseCOMPort(Port));
    ASSERT_TRUE(OpenCOMPort(Detector->PortPath(), 19200, Port));
    // The mode written before the port was closed is still there, so closing the port does not
    // restart the detector.
    EXPECT_EQ(Exchange("+ms"), "00\r\nOK\r\n");
}

TEST_F(SimulatedDetectorTest, splitReplyNeverHasOKInOnePoll) {
    TSimOptions Options;
    Options.Fault = TSimFault::Split;
    Start(Options);
    Send("+v\r");
    const TChunks Chunks = Collect([](const std::string& All) { return EndsWith(All, "OK\r\n"); });
    EXPECT_EQ(Joined(Chunks), "TQH3.001.007\r\nOK\r\n");
    EXPECT_GE(Chunks.size(), 2u);
    // The joined text has a single "OK" and no chunk may hold it, so the break must fall between
    // the "O" and the "K".
    for (const std::string& Chunk : Chunks) {
        EXPECT_EQ(Chunk.find("OK"), std::string::npos) << Chunk;
    }
}

TEST_F(SimulatedDetectorTest, countsACommandSentBeforeTheReplyCame) {
    Start();
    Detector->SetDelay(300);
    Send("+v\r");
    // Makes sure "+v" has been taken in, so that "+ms" falls within its 300 ms delay.
    ASSERT_TRUE(Detector->WaitForCommands(1, 1000));
    Send("+ms\r"); // the reply to +v is still pending
    EXPECT_EQ(Reply(), "TQH3.001.007\r\nOK\r\n");
    EXPECT_EQ(Reply(), "01\r\nOK\r\n");
    EXPECT_EQ(Detector->Overlaps(), 1);

    Detector->SetDelay(0);
    // An exchange that waits for its reply adds no overlap, and the count already reached stays.
    EXPECT_EQ(Exchange("+mt"), "01\r\nOK\r\n");
    EXPECT_EQ(Detector->Overlaps(), 1);
}

TEST_F(SimulatedDetectorTest, countsACommandSentWhileTheReplyIsGoingOut) {
    TSimOptions Options;
    Options.Fault = TSimFault::Split;
    Start(Options);
    Send("+v\r");
    // The firmware text has zeros but no letter O, so the first "O" is that of "OK". Stopping
    // there puts "+ms" between the two halves of the reply.
    Collect([](const std::string& All) { return All.find('O') != std::string::npos; });
    Send("+ms\r");
    Everything(500ms);
    EXPECT_EQ(Detector->Overlaps(), 1);
}

TEST_F(SimulatedDetectorTest, unplugMakesThePortDeadWithoutHanging) {
    Start();
    EXPECT_EQ(Exchange("+v"), "TQH3.001.007\r\nOK\r\n");
    Detector->Unplug();
    std::uint8_t Buffer[16];
    // Called directly, since Collect takes 0 for "nothing yet" and would go on polling until its
    // timeout.
    EXPECT_EQ(ReadCOM(Port, Buffer, sizeof(Buffer)), 0);
    EXPECT_EQ(WriteCOMString(Port, "+v\r"), 0u);
    EXPECT_TRUE(CloseCOMPort(Port));
    TCOMOpenError Error;
    EXPECT_FALSE(OpenCOMPort(Detector->PortPath(), 19200, Port, &Error));
}

TEST_F(SimulatedDetectorTest, stopsPromptlyInTheMiddleOfAReply) {
    TSimOptions Options;
    Options.Fault = TSimFault::ByteByByte;
    Options.ByteGapMs = 1000;
    Start(Options);
    Send("+v\r");
    ASSERT_TRUE(Detector->WaitForCommands(1, 1000));
    const auto Before = std::chrono::steady_clock::now();
    Detector->Stop();
    // The 18 bytes of the reply, 1000 ms apart, would take some 17 s. The limit is shorter than
    // even one gap, so Stop() has to cut a wait short.
    EXPECT_LT(std::chrono::steady_clock::now() - Before, 500ms);
}

// Each fault mode, seen from the port.
struct TFaultCase {
    // Also the last part of the test's name, so it must be unique and hold only letters and
    // digits.
    const char* Title;
    TSimFault Fault;
    const char* Command;
    // Runs once the detector has recorded `Command`, with nothing read from the port yet.
    std::function<void(SimulatedDetectorTest&, TSimulatedDetector&)> Check;
};

// Names the case in test listings.
void PrintTo(const TFaultCase& Case, std::ostream* Out) {
    *Out << Case.Title;
}

class SimulatedDetectorFaultTest : public SimulatedDetectorTest,
                                   public ::testing::WithParamInterface<TFaultCase> {};

TEST_P(SimulatedDetectorFaultTest, misbehavesAsDescribed) {
    TSimOptions Options;
    Options.Fault = GetParam().Fault;
    Options.FloodBytes = 100000;
    // Longer than the 2 ms pause in Collect, so bytes sent one by one spread over several polls.
    Options.ByteGapMs = 5;
    Start(Options);
    Send(std::string(GetParam().Command) + "\r");
    // Without this, a case that expects silence would also pass if the command had never arrived.
    ASSERT_TRUE(Detector->WaitForCommands(1, 1000));
    GetParam().Check(*this, *Detector);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimulatedDetectorFaultTest,
    ::testing::Values(
        TFaultCase{"silent", TSimFault::Silent, "+v",
                   [](SimulatedDetectorTest& Test, TSimulatedDetector&) {
                       EXPECT_EQ(Test.Everything(300ms), "");
                   }},
        TFaultCase{"byteByByte", TSimFault::ByteByByte, "+ms",
                   [](SimulatedDetectorTest& Test, TSimulatedDetector&) {
                       const TChunks Chunks = Test.Collect(
                           [](const std::string& All) { return EndsWith(All, "OK\r\n"); });
                       EXPECT_EQ(Joined(Chunks), "01\r\nOK\r\n");
                       // The reply has 8 bytes, but a slow poll may find several at once, so the
                       // test asks only for more than two chunks.
                       EXPECT_GT(Chunks.size(), 2u);
                   }},
        TFaultCase{"flood", TSimFault::Flood, "+v",
                   [](SimulatedDetectorTest& Test, TSimulatedDetector&) {
                       const std::string Flood = Joined(Test.Collect(
                           [](const std::string& All) { return All.size() >= 100000; }, 5000ms));
                       // Collect stops at 100000 bytes or more, so the exact size shows that the
                       // last poll brought nothing extra.
                       EXPECT_EQ(Flood.size(), 100000u);
                       EXPECT_EQ(Flood.find("OK"), std::string::npos);
                       EXPECT_EQ(Flood.find("ERROR"), std::string::npos);
                       // An exact reply here also shows that no flood bytes were left in the line.
                       EXPECT_EQ(Test.Exchange("+ms"), "01\r\nOK\r\n");
                   }},
        TFaultCase{"zeroBytes", TSimFault::ZeroBytes, "+v",
                   [](SimulatedDetectorTest& Test, TSimulatedDetector&) {
                       // The length is given because the text starts with a zero byte and would
                       // otherwise be empty: 2 + 12 + 2 + 2 + 1 + 2 = 21 bytes.
                       EXPECT_EQ(Test.Everything(300ms),
                                 std::string("\0\0TQH3.001.007\r\nOK\0\r\n", 21));
                   }},
        TFaultCase{"garbage", TSimFault::Garbage, "+ms",
                   [](SimulatedDetectorTest& Test, TSimulatedDetector&) {
                       // The same four bytes come before and after the reply, so reading must go
                       // on past the final "OK". The escape \xFF ends where it does because "z" is
                       // no hex digit.
                       EXPECT_EQ(Test.Everything(300ms), "\x01\xFFzz01\r\nOK\r\n\x01\xFFzz");
                   }},
        TFaultCase{"noWrites", TSimFault::NoWrites, "+ms=00",
                   [](SimulatedDetectorTest& Test, TSimulatedDetector& Detector) {
                       EXPECT_EQ(Test.Everything(300ms), "");
                       // The write was recorded but neither answered nor carried out, while the
                       // query below is answered as usual.
                       EXPECT_EQ(Detector.LoopMode(), 1);
                       EXPECT_EQ(Test.Exchange("+ms"), "01\r\nOK\r\n");
                   }},
        TFaultCase{"keepsModes", TSimFault::KeepsModes, "+ms=00",
                   [](SimulatedDetectorTest& Test, TSimulatedDetector& Detector) {
                       EXPECT_EQ(Test.Everything(300ms), "OK\r\n");
                       // The "OK" alone does not show that the write took effect; only reading the
                       // mode back does.
                       EXPECT_EQ(Detector.LoopMode(), 1);
                       EXPECT_EQ(Test.Exchange("+ms"), "01\r\nOK\r\n");
                   }},
        TFaultCase{"unsolicited", TSimFault::Unsolicited, "+ms",
                   [](SimulatedDetectorTest& Test, TSimulatedDetector&) {
                       // Reply() could stop at the first "OK", so this waits for the second one.
                       const TChunks Chunks = Test.Collect(
                           [](const std::string& All) { return EndsWith(All, "OK\r\nOK\r\n"); });
                       EXPECT_EQ(Joined(Chunks), "01\r\nOK\r\nOK\r\n");
                       // The extra "OK" must come in a later poll than the start of the reply.
                       EXPECT_GE(Chunks.size(), 2u);
                   }}),
    [](const auto& Info) { return std::string(Info.param.Title); });

} // namespace
