// The port scan on simulated detectors and on ports that cannot be probed,
// with fake clocks.
#include "cli/ScanCommand.h"
#include "rules/FilterUnit.h"
#include "serial/COMPortList.h"
#include "serial/COMUtils.h"
#include "sim/TSimulatedDetector.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TFakeClock.h"
#include "tests/support/TTempDir.h"
#include "tests/support/TTestRules.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <sstream>

#include <fcntl.h>
#include <sys/resource.h>

namespace {

TSimOptions WithFirmware(const std::string& Firmware, TSimFault Fault = TSimFault::None) {
    TSimOptions Options;
    Options.Firmware = Firmware;
    Options.Fault = Fault;
    return Options;
}

TEST(ScanTest, eachPortSaysWhatAnswersOnItOrWhyNothingCan) {
    std::vector<std::unique_ptr<TSimulatedDetector>> Sims;
    for (const TSimOptions& Options : {
             WithFirmware("TQH3.001.007"),
             WithFirmware("TPB3.005.011"), // served in administrator mode only
             WithFirmware("TQH3.001.005"), // known model, firmware allows nothing
             WithFirmware("TQH3.001.007", TSimFault::Silent),
             WithFirmware("TQH3.001.007"), // held by another program below
         }) {
        Sims.push_back(std::make_unique<TSimulatedDetector>(Options));
        ASSERT_TRUE(Sims.back()->Start());
    }
    TCOMHandle Held = NoCOMPort;
    ASSERT_TRUE(OpenCOMPort(Sims[4]->PortPath(), 19200, Held));

    std::vector<std::string> Ports;
    for (const auto& Sim : Sims) {
        Ports.push_back(Sim->PortPath());
    }
    Ports.push_back("/nonexistent/ttyUSB9");
    Ports.push_back("/dev/null");

    const std::vector<TScanResult> Results = ScanPorts(
        Ports, BuiltInTestRules(), false, true, [] { return std::make_unique<TFakeClock>(); });
    CloseCOMPort(Held);

    const struct {
        TScanStatus Status;
        const char* Firmware;
        const char* Text; // what the line says after the port's name
    } Expected[] = {
        {TScanStatus::Detector, "TQH3.001.007",
         ": TQH3.001.007, loop: можно настроить, tamper: нельзя настроить"},
        {TScanStatus::UnknownVersion, "",
         ": версия прибора не поддерживается (ответ: TPB3.005.011)"},
        {TScanStatus::NotSupported, "TQH3.001.005", ": TQH3.001.005, прибор не поддерживается"},
        {TScanStatus::NoAnswer, "", ": нет ответа"},
        {TScanStatus::Busy, "", ": занят другой программой"},
        {TScanStatus::NotFound, "", ": нет такого порта"},
        {TScanStatus::NotSerial, "", ": не последовательный порт"},
    };
    ASSERT_EQ(Results.size(), std::size(Expected));
    for (std::size_t I = 0; I < Results.size(); ++I) {
        SCOPED_TRACE(Ports[I]);
        EXPECT_EQ(Results[I].Port, Ports[I]);
        EXPECT_EQ(Results[I].Status, Expected[I].Status);
        EXPECT_EQ(Results[I].Firmware, Expected[I].Firmware);
        EXPECT_EQ(ScanResultText(Results[I]), Ports[I] + Expected[I].Text);
    }
    // Nothing but one "+v" went to any detector, and none to the held port.
    for (std::size_t I = 0; I < 4; ++I) {
        EXPECT_EQ(Sims[I]->Commands(), std::vector<std::string>{"+v"});
    }
    EXPECT_TRUE(Sims[4]->Commands().empty());
    EXPECT_NE(Results[0].Log.find("<< +v"), std::string::npos);

    const nlohmann::ordered_json Found = ScanResultJson(Results[0]);
    EXPECT_EQ(Found.dump(), "{\"port\":\"" + Ports[0] +
                                "\",\"description\":\"\",\"status\":\"detector\","
                                "\"firmware\":\"TQH3.001.007\",\"loop\":true,\"tamper\":false}");
    EXPECT_EQ(ScanResultJson(Results[4])["status"], "busy");
}

// Lowers this process's descriptor limit so that exactly `Free` descriptors
// are left to open, and gives the old limit back when it goes.
class TDescriptorLimit {
public:
    explicit TDescriptorLimit(int Free) {
        getrlimit(RLIMIT_NOFILE, &FBefore);
        rlim_t Limit = 0;
        for (int Left = Free; Left > 0; ++Limit) {
            if (fcntl(static_cast<int>(Limit), F_GETFD) == -1 && errno == EBADF) {
                --Left;
            }
        }
        rlimit Lower = FBefore;
        Lower.rlim_cur = Limit;
        FSet = setrlimit(RLIMIT_NOFILE, &Lower) == 0;
    }
    ~TDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &FBefore); }
    TDescriptorLimit(const TDescriptorLimit&) = delete;
    TDescriptorLimit& operator=(const TDescriptorLimit&) = delete;
    bool Set() const { return FSet; }

private:
    rlimit FBefore{};
    bool FSet = false;
};

// With room for only a few open ports (ulimit -n), the probes that find no
// descriptor left give their ports back and are probed again as others
// end: every port gets its answer, and the detector among a hundred silent
// ports is found.
TEST(ScanTest, aDescriptorLimitLetsFewerProbeAtOnceAndMissesNoPort) {
#ifdef DS_TYPE_CHECKS_NEED_DESCRIPTORS
    // UndefinedBehaviorSanitizer checks an object's type by reading its
    // memory through a pipe of its own; with every descriptor taken that
    // fails, and it reports a sound object as having no valid type.
    GTEST_SKIP() << "the type checks of this build need descriptors this test takes";
#endif
    std::vector<std::unique_ptr<TPtyPair>> Silent;
    std::vector<std::string> Ports;
    for (int I = 0; I < 100; ++I) {
        Silent.push_back(std::make_unique<TPtyPair>());
        ASSERT_TRUE(Silent.back()->Valid());
        Ports.push_back(Silent.back()->SlavePath());
    }
    TSimulatedDetector Sim(WithFirmware("TQH3.001.007"));
    ASSERT_TRUE(Sim.Start());
    Ports.push_back(Sim.PortPath());

    std::vector<TScanResult> Results;
    {
        const TDescriptorLimit Limit(8);
        ASSERT_TRUE(Limit.Set());
        Results = ScanPorts(Ports, BuiltInTestRules(), false, false,
                            [] { return std::make_unique<TFakeClock>(); });
    }
    ASSERT_EQ(Results.size(), Ports.size());
    for (std::size_t I = 0; I + 1 < Results.size(); ++I) {
        EXPECT_EQ(ScanResultText(Results[I]), Ports[I] + ": нет ответа");
    }
    EXPECT_EQ(ScanResultText(Results.back()),
              Sim.PortPath() + ": TQH3.001.007, loop: можно настроить, tamper: нельзя настроить");
    EXPECT_EQ(Sim.Commands(), std::vector<std::string>{"+v"});
}

TEST(ScanTest, administratorModeServesMoreAndOffersTheTamper) {
    TSimulatedDetector Sim(WithFirmware("TPB3.005.011"));
    ASSERT_TRUE(Sim.Start());
    const std::vector<TScanResult> Results =
        ScanPorts({Sim.PortPath()}, BuiltInTestRules(), true, false,
                  [] { return std::make_unique<TFakeClock>(); });
    ASSERT_EQ(Results.size(), 1u);
    EXPECT_EQ(Results[0].Status, TScanStatus::Detector);
    EXPECT_FALSE(Results[0].Loop);
    EXPECT_TRUE(Results[0].Tamper);
    EXPECT_TRUE(Results[0].Log.empty()); // kept only when asked for
}

TEST(ScanTest, noPortsAtAllIsSaidAndAsJsonIsAnEmptyList) {
    for (const bool Json : {false, true}) {
        std::ostringstream Out;
        std::ostringstream Err;
        EXPECT_EQ(ScanAndPrint({}, BuiltInTestRules(), false, Json, false, Out, Err), 1);
        EXPECT_EQ(Out.str(), Json ? "{\n  \"ports\": []\n}\n" : "");
        EXPECT_EQ(Err.str(), "Последовательных портов нет.\n");
    }
}

TEST(ScanTest, extraPortsComeAfterTheListedOnesOnce) {
    std::vector<std::string> Listed;
    GetCOMPortList(Listed);
    std::vector<std::string> Expected = Listed;
    Expected.push_back("/dev/extra1");
    Expected.push_back("/dev/extra2");
    std::vector<std::string> Extra = {"/dev/extra1", "/dev/extra2", "/dev/extra1"};
    if (!Listed.empty()) {
        Extra.push_back(Listed.front());
    }
    EXPECT_EQ(ScanPortNames(Extra), Expected);
}

// One device under several names (a link and its target, a path spelt
// another way) is probed once, under the name given first: two probes at
// once would find each other holding it and call it busy.
TEST(ScanTest, onePortUnderSeveralNamesIsProbedOnceUnderTheFirstName) {
    TSimulatedDetector Sim;
    ASSERT_TRUE(Sim.Start());
    TTempDir Dir("scan-names");
    const std::string Link = (Dir.Path() / "by-id-link").string();
    std::filesystem::create_symlink(Sim.PtyPath(), Link);
    const std::string Pts = Sim.PtyPath().substr(std::string("/dev/").size());
    std::vector<std::string> Listed;
    GetCOMPortList(Listed);

    const std::vector<std::string> Names =
        ScanPortNames({Link, Sim.PtyPath(), "/dev/../dev/" + Pts, Link, "/dev/./" + Pts});
    std::vector<std::string> Expected = Listed;
    Expected.push_back(Link);
    EXPECT_EQ(Names, Expected);

    const std::vector<TScanResult> Results =
        ScanPorts({Names.begin() + static_cast<std::ptrdiff_t>(Listed.size()), Names.end()},
                  BuiltInTestRules(), false, false, [] { return std::make_unique<TFakeClock>(); });
    ASSERT_EQ(Results.size(), 1u);
    EXPECT_EQ(Results[0].Port, Link);
    EXPECT_EQ(Results[0].Status, TScanStatus::Detector);
    EXPECT_EQ(Sim.Commands(), std::vector<std::string>{"+v"});
}

} // namespace
