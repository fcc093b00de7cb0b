#include "protocol/ReplyText.h"
#include "protocol/TSetting.h"
#include "tests/support/TTestRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ReplyText, okIsFoundInAnyCaseAnywhere) {
    const struct {
        const char* Reply;
        bool Complete;
    } Cases[] = {
        {"TQH3.001.007\r\nOK\r\n", true},
        {"ok", true},
        {"oK", true},
        {"NOK", true},
        {"O", false},
        {"O K", false},
        {"", false},
        {"00\r\n", false},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(ReplyHasOK(C.Reply), C.Complete) << C.Reply;
    }
}

TEST(ReplyText, modelCodesDependOnMode) {
    const struct {
        const char* Reply;
        bool Normal;
        bool Admin;
    } Cases[] = {
        {"TNX3.001.011\r\nOK", true, true},          {"TPB3.005.011\r\nOK", false, true},
        {"TKC3.001.007\r\nOK", true, true},          {"TKC3.002.007\r\nOK", false, false},
        {"TKC4.004.001\r\nOK", true, true},          {"TKC4.005.001\r\nOK", false, false},
        {"TQH3.001.007\r\nOK", true, true},          {"TQH3.999.001\r\nOK", true, true},
        {"TJF3.002.004\r\nOK", true, true},          {"TZWE3.002.006\r\nOK", true, true},
        {"tqh3.001.007\r\nOK", false, false},        {"XYZ1.000.001\r\nOK", false, false},
        {"noise TQH3.001.007 noise OK", true, true},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(RecognizeModel(C.Reply, false), C.Normal) << C.Reply;
        EXPECT_EQ(RecognizeModel(C.Reply, true), C.Admin) << C.Reply;
    }
}

TEST(ReplyText, firmwareIsCleanedOfOkAndBreaks) {
    EXPECT_EQ(CleanFirmware("TQH3.001.007\r\nOK\r\n"), "TQH3.001.007");
    EXPECT_EQ(CleanFirmware("TQH3.001.007 ok"), "TQH3.001.007");
    EXPECT_EQ(CleanFirmware("  TQH3.0OK01.007\r\nOK"), "TQH3.001.007");
    EXPECT_EQ(CleanFirmware("\x01TQH3.001\n.007\t\r\nOK"), "TQH3.001.007");
    EXPECT_EQ(CleanFirmware("OK"), "");
}

// Only a reply that is one line "00" or "01" (and its "OK") names a mode
// outright; a reply that merely holds those two characters once its "OK" and
// line breaks are taken out does not.
TEST(ReplyText, aModeIsStatedByOneLineThatIsExactlyIt) {
    using enum TContactMode;
    const struct {
        std::string Reply;
        std::optional<TContactMode> Mode;
    } Cases[] = {
        {"00\r\nOK\r\n", NormallyOpen},
        {"01\r\nOK\r\n", NormallyClosed},
        {" 01 ok", NormallyClosed},
        {std::string("\0 00 \0\r\nOK", 10), NormallyOpen},
        {"OK\r\n01\r\nOK\r\n", NormallyClosed}, // a late "OK" before it
        {"ERROR OK", std::nullopt},
        {"OK\r\n", std::nullopt},
        {"0\r\nOK", std::nullopt},
        {"02\r\nOK", std::nullopt},
        {"\xFF\xFF\r\nOK", std::nullopt},
        {"Z01\r\nOK", std::nullopt},
        {"001\r\nOK", std::nullopt},
        {"00\r\n01\r\nOK", std::nullopt},
        {"00\r\n00\r\nOK", std::nullopt},
        {"0\r\n0\r\nOK", std::nullopt},
        {"0OK0\r\nOK", std::nullopt},
        {"ok00\r\nOK", std::nullopt},
        {"0\r\n1\r\nOK", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(StatedMode(C.Reply), C.Mode) << C.Reply;
    }
}

// Each setting is one row: its read, its write and the rules' list.
TEST(ReplyText, eachSettingHasItsCommands) {
    EXPECT_EQ(ModeCommand(TSetting::Loop, TContactMode::NormallyOpen), "+ms=00");
    EXPECT_EQ(ModeCommand(TSetting::Tamper, TContactMode::NormallyClosed), "+mt=01");
    EXPECT_STREQ(Row(TSetting::Loop).Read, "+ms");
    EXPECT_STREQ(Row(TSetting::Tamper).Read, "+mt");
    const TFilter& Rules = BuiltInTestRules();
    EXPECT_TRUE((Rules.*Row(TSetting::Loop).Allows)("TQH3.001.006"));
    EXPECT_FALSE((Rules.*Row(TSetting::Tamper).Allows)("TQH3.001.006"));
    EXPECT_FALSE((Rules.*Row(TSetting::Loop).Allows)("TPB3.005.011"));
    EXPECT_TRUE((Rules.*Row(TSetting::Tamper).Allows)("TPB3.005.011"));
}

TEST(ReplyText, logTextBecomesMessages) {
    using V = std::vector<std::string>;
    EXPECT_EQ(LogMessages(""), V{""});
    EXPECT_EQ(LogMessages("  one line  "), V{"  one line  "});
    EXPECT_EQ(LogMessages("a\nb"), V{"a\nb"});
    EXPECT_EQ(LogMessages("TQH3.001.007\r\nOK\r\n"), (V{"TQH3.001.007", "OK"}));
    EXPECT_EQ(LogMessages("\r\n \n\r  \r"), V{});
    EXPECT_EQ(LogMessages("  a  \rb\n\nc\r\n"), (V{"a", "b", "c"}));
}

TEST(ReplyText, administratorArgument) {
    EXPECT_TRUE(IsAdminArgument("qurvo", "qurvo"));
    EXPECT_TRUE(IsAdminArgument("QuRvO", "qurvo"));
    EXPECT_TRUE(IsAdminArgument("--mode=xxqurvoxx", "qurvo"));
    EXPECT_FALSE(IsAdminArgument("qurv", "qurvo"));
    EXPECT_FALSE(IsAdminArgument("anything", ""));
}

// What has come in one wait, piece by piece, and whether it completes a
// reply: any reply with its first "OK", also one cut between two pieces; a
// mode reply only with more than "OK", CR, LF and blanks, or, once the wait
// is over, with a lone "OK".
TEST(ReplyText, piecesCompleteAReplyOfTheirKind) {
    using Pieces = std::vector<std::string>;
    const struct {
        Pieces Parts;
        bool Any;      // complete as any reply
        bool Mode;     // complete as a mode reply while the wait goes on
        bool ModeOver; // complete as a mode reply when the wait is over
    } Cases[] = {
        {{}, false, false, false},
        {{""}, false, false, false},
        {{"TQH3.001.007\r\nOK\r\n"}, true, true, true},
        {{"TQH3.001.007\r\nO", "K\r\n"}, true, true, true},
        {{"TQH3.001.007\r\no", "", "k"}, true, true, true},
        {{"O", "O", "K"}, true, true, true}, // an "O" that begins no "OK" names something
        {{"00\r\n"}, false, false, false},
        {{"00\r\n", "OK\r\n"}, true, true, true},
        {{"OK\r\n"}, true, false, true},
        {{" ok \r\n", "OK"}, true, false, true},
        {{"OK\r\n", "01\r\n"}, true, true, true},
        {{"NOK"}, true, true, true},
        {{"O K"}, false, false, false},
        {{"OX", "K"}, false, false, false},
        {{"O", "X", "OK"}, true, true, true},
        {{"ERROR\r\n"}, false, false, false},
    };
    for (const auto& C : Cases) {
        TReplyProgress Progress;
        std::string Shown;
        for (const std::string& Part : C.Parts) {
            Progress = FollowReply(Progress, Part);
            Shown += "[" + Part + "]";
        }
        SCOPED_TRACE(Shown);
        EXPECT_EQ(ReplyComplete(Progress, TReplyKind::Any, false), C.Any);
        EXPECT_EQ(ReplyComplete(Progress, TReplyKind::Any, true), C.Any);
        EXPECT_EQ(ReplyComplete(Progress, TReplyKind::Mode, false), C.Mode);
        EXPECT_EQ(ReplyComplete(Progress, TReplyKind::Mode, true), C.ModeOver);
        // An answer is complete as any reply is ("ERROR" is seen in the text).
        EXPECT_EQ(ReplyComplete(Progress, TReplyKind::Answer, false), C.Any);
    }
}

// An echo goes only at the reply's start (after line ends and zero bytes the
// line still held), with the CR and LF after it; the first of two replies
// read at once ends with its "OK", though not with one inside a firmware;
// an "ERROR" counts as a refusal only as a line of its own end.
TEST(ReplyText, echoFirstReplyAndError) {
    EXPECT_EQ(StripEcho("+v\r\nTQH3.001.007\r\nOK\r\n", "+v"), "TQH3.001.007\r\nOK\r\n");
    EXPECT_EQ(StripEcho("+vTQH3.001.007\r\nOK", "+v"), "TQH3.001.007\r\nOK");
    EXPECT_EQ(StripEcho("+ms=00\rOK\r\n", "+ms=00"), "OK\r\n");
    EXPECT_EQ(StripEcho("TQH3.001.007 +v OK", "+v"), "TQH3.001.007 +v OK");
    EXPECT_EQ(StripEcho("+m", "+ms"), "+m");
    EXPECT_EQ(StripEcho("OK", ""), "OK");
    EXPECT_EQ(StripEcho("\r\n+vTQH3.001.007\r\nOK", "+v"), "TQH3.001.007\r\nOK");
    EXPECT_EQ(StripEcho(std::string("\0\n+ms\r\n01\r\nOK", 13), "+ms"), "01\r\nOK");
    EXPECT_EQ(StripEcho("  \r+ms=00\r\nOK\r\n", "+ms=00"), "OK\r\n");
    EXPECT_EQ(StripEcho("\r\n01\r\nOK", "+ms"), "\r\n01\r\nOK");

    EXPECT_EQ(FirstReply("TQH3.001.044\r\nOK\r\nTQH3.001.044\r\nOK\r\n"), "TQH3.001.044\r\nOK");
    EXPECT_EQ(FirstReply("zzok TQH3"), "zzok");
    EXPECT_EQ(FirstReply("no end"), "no end");
    EXPECT_EQ(FirstReply("TQH3.0OK01.007\r\nOK\r\nTQH3"), "TQH3.0OK01.007\r\nOK");
    EXPECT_EQ(CleanFirmware(FirstReply("TQH3.0OK01.007\r\nOK\r\n")), "TQH3.001.007");
    EXPECT_EQ(FirstReply("xqOKz"), "xqOKz");
    EXPECT_EQ(FirstReply("TQH3.001.007OK\r\n"), "TQH3.001.007OK");

    EXPECT_TRUE(ReplyHasError("ERROR\r\n"));
    EXPECT_TRUE(ReplyHasError("xERROR\n"));
    EXPECT_FALSE(ReplyHasError("ERROR"));
    EXPECT_FALSE(ReplyHasError("ERRORS\r\n"));
    EXPECT_FALSE(ReplyHasError("error\r\n"));
}

// Only the shape the rules give a firmware is one: noise, modes and
// refusals are not, a model no rule names is.
TEST(ReplyText, firmwareShape) {
    for (const char* Shaped : {"TQH3.001.007", "TPB3.005.011", "ABC1.002.003", "TZWE3.2.10"}) {
        EXPECT_TRUE(FirmwareShaped(Shaped)) << Shaped;
    }
    for (const char* Shapeless :
         {"", "zz", "xqz", "00", "ERROR", "TQH3.001.", "TQH3.001", "TQH3..007", "tqh3.001.007",
          "TQH3.001.007 x", ".001.007", "3QH.001.007", "TQH3.0x1.007", "TQH-3.001.007"}) {
        EXPECT_FALSE(FirmwareShaped(Shapeless)) << Shapeless;
    }
}
