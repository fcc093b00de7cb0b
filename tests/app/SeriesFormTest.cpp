// The series window on the offscreen platform against a box of simulated
// detectors on the fake clock: one line per detector in the table and the
// report, the same report as the command line's series for the same box,
// the result told by status, sound and announcement, faults (a close or a
// signal during a write, the adapter pulled, a report that cannot be
// written, a busy port), and the table's PDF read back.
#include "app/TCloseSignals.h"
#include "app/TErrorBox.h"
#include "app/TResultSound.h"
#include "app/TSeriesForm.h"
#include "cli/InterruptSignals.h"
#include "cli/TTerminalFrontEnd.h"
#include "protocol/AdminWord.h"
#include "protocol/TDetectorLine.h"
#include "protocol/TSeriesSetup.h"
#include "report/ReportTableText.h"
#include "report/TReportTable.h"
#include "report/TSetupReport.h"
#include "rules/FilterUnit.h"
#include "serial/COMUtils.h"
#include "serial/TCOMPort.h"
#include "sim/TDetectorBox.h"
#include "sim/TPtyBoxLine.h"
#include "sim/TSimulatedDetector.h"
#include "tests/app/PdfPages.h"
#include "tests/support/FileLines.h"
#include "tests/support/TFakeClock.h"
#include "tests/support/TTempDir.h"
#include "tests/support/TTestRules.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// The report's lines, each with its time (the moment of writing) and its
// port as placeholders, the fields kept in their order.
Strings Unplaced(const Strings& Lines) {
    Strings Result;
    for (const std::string& Line : Lines) {
        nlohmann::ordered_json Json = nlohmann::ordered_json::parse(Line);
        EXPECT_EQ(Json.begin().key(), "time") << Line;
        Json["time"] = "T";
        Json["port"] = "P";
        Result.push_back(Json.dump());
    }
    return Result;
}

QStringList QtStrings(const Strings& Texts) {
    QStringList Result;
    for (const std::string& Text : Texts)
        Result << QString::fromStdString(Text);
    return Result;
}

// Events told to assistive technology, as a screen reader would get them.
std::vector<std::pair<QObject*, QAccessible::Event>> GAccessEvents;

// One detector as the installer handles it: plugged once the cable has been
// empty for `Gap` ms, pulled `PullAfter` ms after it received its write
// "+ms=00" (or after it was plugged when it gets none).
struct TVisit {
    TBoxDetector Detector;
    bool PullOnWrite = true;
    std::uint32_t PullAfter = 500;
    std::uint32_t Gap = 3000;
};

TBoxDetector Detector(const char* Firmware, TSimFault Fault = TSimFault::None) {
    TBoxDetector D;
    D.Firmware = Firmware;
    D.Fault = Fault;
    return D;
}

// The installer working through `Visits`: called after every sleep of the
// series; false once the box is done and the cable has been empty a while.
std::function<bool(std::uint32_t)> Installer(TDetectorBox& Box, std::vector<TVisit> Visits) {
    auto Next = std::make_shared<std::size_t>(0);
    auto FreeSince = std::make_shared<std::uint32_t>(0);
    return [&Box, Visits = std::move(Visits), Next, FreeSince](std::uint32_t Now) {
        if (!Box.Plugged()) {
            if (*Next == Visits.size())
                return Now < *FreeSince + 8000;
            if (*Next == 0 || Now >= *FreeSince + Visits[*Next - 1].Gap)
                Box.Plug(Visits[(*Next)++].Detector, Now);
            return true;
        }
        const TVisit& Visit = Visits[*Next - 1];
        const TBoxRecord& Record = Box.Records().back();
        std::optional<std::uint32_t> From;
        if (!Visit.PullOnWrite)
            From = Record.PluggedAt;
        for (const TBoxCommand& C : Record.Received)
            if (Visit.PullOnWrite && C.Text == "+ms=00") {
                From = C.Time;
                break;
            }
        if (From && Now >= *From + Visit.PullAfter) {
            Box.Pull(Now);
            *FreeSince = Now;
        }
        return true;
    };
}

// A box with every kind of detector: set, failing its write three ways,
// refused, and one swapped quickly for another of a different firmware.
std::vector<TVisit> MixedBox() {
    std::vector<TVisit> Visits = {
        {Detector("TQH3.001.007")},
        {Detector("TQH3.001.006", TSimFault::WriteError)},
        {Detector("TQH3.001.007", TSimFault::WriteSilent), true, 1000},
        {Detector("TQH3.001.010", TSimFault::KeepsModes)},
        // Served in administrator mode, but its firmware sets no loop.
        {Detector("TPB3.005.011"), false, 9000},
        {Detector("TQH3.001.007", TSimFault::Late), true, 800, 300},
        {Detector("TQH3.001.010")},
    };
    return Visits;
}

class SeriesFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        TErrorBox::Hook = [this](const QString& Caption, const QString& Text,
                                 const QString& Detail) {
            Boxes.push_back(Caption + "|" + Text + "|" + Detail);
        };
        TResultSound::Hook = [this](TResultSound::TKind Kind) { Sounds.push_back(Kind); };
        GAccessEvents.clear();
        TSeriesForm::AccessibleEventHook = [](QObject* Object, QAccessible::Event Kind) {
            GAccessEvents.emplace_back(Object, Kind);
        };
        Report = (Dir.Path() / "box.jsonl").string();
        // No box waits for a click after a PDF is saved.
        TSeriesForm::SavedHook = [](const QString&) { return false; };
    }
    void TearDown() override {
        Form.reset();
        TSeriesForm::AccessibleEventHook = nullptr;
        TErrorBox::Hook = nullptr;
        TResultSound::Hook = nullptr;
        TSeriesForm::SaveFileHook = nullptr;
        TSeriesForm::HeadingHook = nullptr;
        TSeriesForm::SavedHook = nullptr;
        TSeriesForm::OpenFileHook = nullptr;
        Clock.OnSleep = nullptr;
    }

    // Opens the window on `Port` with the loop to be set normally open and
    // the report in the test's folder.
    TSeriesForm& Open(const std::string& Port, const QStringList& More = {},
                      TClock* WithClock = nullptr) {
        const QStringList Arguments = {QStringLiteral("/opt/ds/detector-setup"),
                                       QStringLiteral("--series"),
                                       QString::fromStdString("--port=" + Port)};
        Form =
            std::make_unique<TSeriesForm>(Arguments + More, Rules, WithClock ? WithClock : &Clock);
        Form->show();
        Form->LoopOpen->setChecked(true);
        Form->ReportEdit->setText(QString::fromStdString(Report));
        return *Form;
    }

    // Runs the window's series over the box on `BoxLine` until the installer
    // is done.
    void RunBox(TPtyBoxLine& BoxLine, TDetectorBox& Box, std::vector<TVisit> Visits,
                const QStringList& More = {}) {
        ASSERT_TRUE(BoxLine.Open());
        TSeriesForm& F = Open(BoxLine.PortPath(), More);
        auto Install = Installer(Box, std::move(Visits));
        Clock.OnSleep = [&](std::uint32_t Now) {
            Box.Step(Now);
            if (!Install(Now))
                F.StopButton->click();
        };
        F.StartButton->click();
        Clock.OnSleep = nullptr;
        EXPECT_FALSE(F.Running());
    }

    TTempDir Dir{"series-form"};
    std::string Report;
    TFakeClock Clock{0, 0};
    TFilter Rules; // the window's firmware rules, read when it is shown
    std::unique_ptr<TSeriesForm> Form;
    QStringList Boxes;
    std::vector<TResultSound::TKind> Sounds;
};

// The box through the window: a line for each detector in the table and in
// the report, each result told by its sound, its colour and an
// announcement; and the report is the one the command line's series writes
// for the same box (its front end, its report), but for the times.
TEST_F(SeriesFormTest, eachDetectorGetsOneLineAndTheReportIsTheCommandLines) {
    TPtyBoxLine BoxLine;
    TDetectorBox Box(BoxLine);
    RunBox(BoxLine, Box, MixedBox(), {QString::fromStdString(AdminWord())});
    TSeriesForm& F = *Form;
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();

    const struct {
        const char* Firmware;
        const char* Result;
        const char* Loop;
        const char* Shown; // the result as the table says it
    } Expected[] = {
        {"TQH3.001.007", "ok", "no", "настроен"},
        {"TQH3.001.006", "failed", "nc", "ошибка"},
        // A write that heard nothing is not read back: its mode is not known.
        {"TQH3.001.007", "failed", "?", "ошибка"},
        {"TQH3.001.010", "failed", "nc", "ошибка"},
        {"TPB3.005.011", "refused", "-", "отказано"},
        {"TQH3.001.007", "ok", "no", "настроен"},
        {"TQH3.001.010", "ok", "no", "настроен"},
    };
    const Strings Lines = FileLines(Report);
    ASSERT_EQ(Lines.size(), std::size(Expected));
    ASSERT_EQ(F.Table->rowCount(), int(std::size(Expected)));
    ASSERT_EQ(Sounds.size(), std::size(Expected));
    for (std::size_t I = 0; I < std::size(Expected); ++I) {
        SCOPED_TRACE(I);
        const auto Json = nlohmann::json::parse(Lines[I]);
        EXPECT_EQ(Json["firmware"], Expected[I].Firmware);
        EXPECT_EQ(Json["result"], Expected[I].Result);
        EXPECT_EQ(Json["loop"], Expected[I].Loop);
        EXPECT_EQ(Json["port"], BoxLine.PortPath());
        EXPECT_EQ(Json.contains("reason"), std::string(Expected[I].Result) != "ok");
        const int Row = int(I);
        EXPECT_EQ(F.Table->item(Row, 0)->text(), QString::number(Row + 1));
        EXPECT_EQ(F.Table->item(Row, 1)->text(),
                  QString::fromStdString(Json["time"].get<std::string>().substr(11, 8)));
        EXPECT_EQ(F.Table->item(Row, 2)->text(), QString::fromUtf8(Expected[I].Firmware));
        EXPECT_EQ(F.Table->item(Row, 5)->text(), QString::fromUtf8(Expected[I].Shown));
        EXPECT_EQ(F.Table->item(Row, 6)->text(),
                  QString::fromStdString(Json.value("reason", std::string())));
        EXPECT_EQ(Sounds[I], std::string(Expected[I].Result) == "ok" ? TResultSound::TKind::Done
                                                                     : TResultSound::TKind::Failed);
    }
    EXPECT_EQ(F.TotalsLabel->text(), QStringLiteral("Итого: настроено 3, с ошибкой 3, отказано 1"));
    // The table, cell for cell, is the one the command line's `report`
    // shows for the report file.
    TReportTable FromFile;
    std::string ReadError;
    ASSERT_TRUE(ReadReportFile(Report, FromFile, ReadError)) << ReadError;
    ASSERT_EQ(FromFile.Rows().size(), std::size(Expected));
    for (std::size_t I = 0; I < std::size(Expected); ++I) {
        const Strings Cells = ReportRowCells(FromFile.Rows()[I], ReportSpansDays(FromFile));
        ASSERT_EQ(Cells.size(), std::size_t(F.Table->columnCount()));
        for (std::size_t Column = 0; Column < Cells.size(); ++Column)
            EXPECT_EQ(F.Table->item(int(I), int(Column))->text().toStdString(), Cells[Column])
                << "row " << I << ", column " << Column;
    }
    EXPECT_EQ(F.TotalsLabel->text().toStdString(), ReportTotalsText(FromFile.Totals()));
    // Each detector was written once; the refused one not at all.
    for (const TBoxRecord& Record : Box.Records()) {
        const auto Writes = std::count_if(Record.Received.begin(), Record.Received.end(),
                                          [](const TBoxCommand& C) { return C.Text == "+ms=00"; });
        EXPECT_EQ(Writes, Record.Detector.Firmware == "TPB3.005.011" ? 0 : 1);
    }
    // An announcement for each result, on the status line.
    const auto Alerts = std::count_if(GAccessEvents.begin(), GAccessEvents.end(), [&](auto& E) {
        return E.first == F.StatusLine && E.second == QAccessible::Alert;
    });
    EXPECT_EQ(Alerts, long(std::size(Expected)));

    // The same box through the command line's series: its front end, its
    // report; the lines are the window's, but for the time and the port (the
    // other box's line).
    TPtyBoxLine CliLine;
    TDetectorBox CliBox(CliLine);
    ASSERT_TRUE(CliLine.Open());
    const std::string CliReport = (Dir.Path() / "cli.jsonl").string();
    {
        std::ostringstream Err;
        TTerminalFrontEnd FrontEnd(CliLine.PortPath(), false, Err);
        TFakeClock CliClock{0, 0};
        TCOMPort SerialPort;
        TDetectorLine Session(FrontEnd, CliClock, SerialPort, BuiltInTestRules(), true);
        TSetupReport CliReportFile;
        std::string Error;
        ASSERT_TRUE(CliReportFile.Open(CliReport, Error)) << Error;
        const TSetupRequest Asked{TContactMode::NormallyOpen, std::nullopt};
        CliReportFile.SetRequest(Asked);
        TSeriesSetup Series(Session, FrontEnd, CliLine.PortPath(), Asked);
        auto Install = Installer(CliBox, MixedBox());
        CliClock.OnSleep = [&](std::uint32_t Now) {
            CliBox.Step(Now);
            if (!Install(Now))
                SetInterrupted(true);
        };
        Series.Run([&](const TSetupRecord& Record) { EXPECT_TRUE(CliReportFile.Append(Record)); },
                   [](const std::string&) {});
        SetInterrupted(false);
        Session.ClosePort();
    }
    EXPECT_EQ(Unplaced(FileLines(CliReport)), Unplaced(Lines));
}

// Closing the window, or SIGTERM or Ctrl+C (SIGINT) in the terminal it was
// started from, while a write waits for its answer: the series ends at once,
// nothing more is sent, and the last record says truthfully that the
// detector did not confirm; the report holds that one valid line.
TEST_F(SeriesFormTest, aCloseOrASignalDuringAWriteLeavesATruthfulLastRecord) {
    for (const int How : {0, SIGTERM, SIGINT}) {
        SCOPED_TRACE(How == 0 ? "close" : strsignal(How));
        std::filesystem::remove(Report);
        TPtyBoxLine BoxLine;
        TDetectorBox Box(BoxLine);
        ASSERT_TRUE(BoxLine.Open());
        TSeriesForm& F = Open(BoxLine.PortPath());
        std::optional<TCloseSignals> Signals;
        if (How != 0)
            Signals.emplace(F);
        Box.Plug(Detector("TQH3.001.007", TSimFault::WriteSilent), 0);
        bool Done = false;
        std::size_t SentBefore = 0;
        Clock.OnSleep = [&](std::uint32_t Now) {
            Box.Step(Now);
            const auto& Received = Box.Records().back().Received;
            if (!Done && !Received.empty() && Received.back().Text == "+ms=00") {
                Done = true;
                SentBefore = Received.size();
                if (How == 0)
                    F.close();
                else
                    std::raise(How);
            }
        };
        F.StartButton->click();
        Clock.OnSleep = nullptr;
        for (int I = 0; I < 10; ++I)
            Box.Step(Clock.GetTickCount() + 1000u * unsigned(I));

        ASSERT_TRUE(Done);
        EXPECT_FALSE(F.Running());
        EXPECT_FALSE(F.isVisible());
        EXPECT_EQ(Box.Records().back().Received.size(), SentBefore) << "sent after the stop";
        const Strings Lines = FileLines(Report);
        ASSERT_EQ(Lines.size(), 1u);
        const auto Json = nlohmann::json::parse(Lines[0]);
        EXPECT_EQ(Json["result"], "failed");
        EXPECT_EQ(Json["reason"], "прервано: прибор не подтвердил настройку");
        EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
        Signals.reset();
        Form.reset();
    }
}

// The adapter pulled while a write waits: the detector's record says it
// failed and why, every report line is valid JSON, the window says the port
// has gone and waits for it, and it stops when asked.
// Whether the series window's log says the port could not be opened.
bool TellsPortGone(TSeriesForm& F) {
    for (int I = 0; I < F.Log->count(); ++I)
        if (F.Log->Entry(I).contains(QStringLiteral("Не могу открыть порт")))
            return true;
    return false;
}

TEST_F(SeriesFormTest, anAdapterPulledDuringAWriteFailsThatDetector) {
    TSimOptions Options;
    Options.Fault = TSimFault::NoWrites;
    TSimulatedDetector Sim(Options);
    ASSERT_TRUE(Sim.Start());
    TFakeClock RealerClock{0, 50};
    TSeriesForm& F = Open(Sim.PortPath(), {}, &RealerClock);
    bool Pulled = false;
    std::optional<std::uint32_t> StopAt;
    RealerClock.OnSleep = [&](std::uint32_t Now) {
        if (!Pulled) {
            const Strings Commands = Sim.Commands();
            if (std::find(Commands.begin(), Commands.end(), "+ms=00") != Commands.end()) {
                Sim.Unplug();
                Pulled = true;
            }
        }
        // Once the record is in, the series goes on until it has said that
        // the port is gone (the simulator's thread may take its time on a
        // busy machine), with a cap far beyond that on the test's clock.
        if (!F.Records().empty() && !StopAt)
            StopAt = Now + 120000;
        if (StopAt && (Now >= *StopAt || TellsPortGone(F)))
            F.StopButton->click();
    };
    F.StartButton->click();
    RealerClock.OnSleep = nullptr;

    ASSERT_TRUE(Pulled);
    const Strings Lines = FileLines(Report);
    ASSERT_EQ(Lines.size(), 1u);
    const auto Json = nlohmann::json::parse(Lines[0]);
    EXPECT_EQ(Json["result"], "failed");
    EXPECT_FALSE(Json["reason"].get<std::string>().empty());
    EXPECT_EQ(F.Table->rowCount(), 1);
    EXPECT_TRUE(TellsPortGone(F));
    EXPECT_FALSE(F.Running());
    EXPECT_TRUE(F.StartButton->isEnabled());
}

// Before the port is touched: a report that cannot be opened, no mode
// chosen, nothing to write. Each stops the start with the reason in a box.
TEST_F(SeriesFormTest, aStartThatCannotBeKeptTouchesNoPort) {
    TSimulatedDetector Sim;
    ASSERT_TRUE(Sim.Start());
    const struct {
        const char* Name;
        std::function<void(TSeriesForm&)> Prepare;
        QString Text;
        QString Detail;
    } Cases[] = {
        {"a folder",
         [&](TSeriesForm& F) {
             F.ReportEdit->setText(QString::fromStdString(Dir.Path().string()));
         },
         QString::fromStdString("Не удалось открыть файл отчёта " + Dir.Path().string() + "."),
         QStringLiteral("это не обычный файл")},
        {"a missing folder",
         [&](TSeriesForm& F) {
             F.ReportEdit->setText(
                 QString::fromStdString((Dir.Path() / "no" / "r.jsonl").string()));
         },
         QString::fromStdString("Не удалось открыть файл отчёта " +
                                (Dir.Path() / "no" / "r.jsonl").string() + "."),
         {}},
        {"no loop mode",
         [](TSeriesForm& F) { F.LoopOpen->setAutoExclusive(false), F.LoopOpen->setChecked(false); },
         QStringLiteral("Выберите режим внешнего шлейфа."),
         {}},
        {"nothing to write",
         [](TSeriesForm& F) { F.LoopKeep->setChecked(true); },
         QStringLiteral("Нечего записывать: выберите режим внешнего шлейфа."),
         {}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Boxes.clear();
        TSeriesForm& F = Open(Sim.PortPath());
        C.Prepare(F);
        F.StartButton->click();
        ASSERT_EQ(Boxes.size(), 1);
        const QStringList Box = Boxes[0].split('|');
        EXPECT_EQ(Box[1], C.Text);
        if (!C.Detail.isEmpty()) {
            EXPECT_EQ(Box[2], C.Detail);
        }
        EXPECT_FALSE(F.Running());
        EXPECT_TRUE(F.StartButton->isEnabled());
        EXPECT_TRUE(Sim.Commands().empty());
        Form.reset();
    }
}

// A report that stops taking records (here: the file may grow no more, as
// on a full disk): the series stops at once with the reason in a box, the
// detector's line stays in the table, and the file keeps its lines whole.
TEST_F(SeriesFormTest, aReportThatStopsTakingRecordsStopsTheSeries) {
    const std::string Before = "{\"time\":\"2026-05-04T09:15:02+03:00\"}\n";
    std::ofstream(Report, std::ios::binary) << Before;
    TPtyBoxLine BoxLine;
    TDetectorBox Box(BoxLine);
    ASSERT_TRUE(BoxLine.Open());
    TSeriesForm& F = Open(BoxLine.PortPath());
    Box.Plug(Detector("TQH3.001.007"), 0);
    Clock.OnSleep = [&](std::uint32_t Now) {
        Box.Step(Now);
        if (Now > 120000)
            F.StopButton->click();
    };
    rlimit Limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Limit), 0);
    const rlimit Was = Limit;
    Limit.rlim_cur = Before.size() + 10;
    const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Limit), 0);
    F.StartButton->click();
    setrlimit(RLIMIT_FSIZE, &Was);
    std::signal(SIGXFSZ, OldHandler);
    Clock.OnSleep = nullptr;

    EXPECT_FALSE(F.Running());
    EXPECT_LT(Clock.GetTickCount(), 60000u) << "the series went on";
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("Ошибка|Не удалось записать отчёт в файл ")))
        << Boxes[0].toStdString();
    EXPECT_EQ(F.Table->rowCount(), 1);
    EXPECT_EQ(F.StatusKind(), TSeriesForm::TStatusKind::Failed);
    EXPECT_EQ(FileLines(Report), (Strings{Before.substr(0, Before.size() - 1)}));
}

// A copy of the report moved over it while the series runs: the next record
// does not go into the file that is no longer at the path; the series stops,
// and the box names the file and why.
TEST_F(SeriesFormTest, aReportReplacedDuringTheSeriesStopsItWithTheReason) {
    TPtyBoxLine BoxLine;
    TDetectorBox Box(BoxLine);
    ASSERT_TRUE(BoxLine.Open());
    TSeriesForm& F = Open(BoxLine.PortPath());
    auto Install = Installer(
        Box, {{Detector("TQH3.001.007")}, {Detector("TQH3.001.010")}, {Detector("TQH3.001.007")}});
    bool Replaced = false;
    Clock.OnSleep = [&](std::uint32_t Now) {
        Box.Step(Now);
        if (!Replaced && FileLines(Report).size() == 1) {
            Replaced = true;
            std::filesystem::copy_file(Report, Report + ".copy");
            std::filesystem::rename(Report + ".copy", Report);
        }
        if (!Install(Now))
            F.StopButton->click();
    };
    F.StartButton->click();
    Clock.OnSleep = nullptr;
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes[0], QStringLiteral("Ошибка|Не удалось записать отчёт в файл %1. Серия "
                                       "остановлена: последний датчик в отчёт не попал.|файл "
                                       "отчёта удалён, переименован или заменён другим файлом, "
                                       "пока шла серия")
                            .arg(QString::fromStdString(Report)));
    EXPECT_EQ(F.Table->rowCount(), 2);
    EXPECT_EQ(FileLines(Report).size(), 1u);
}

// Another program appending to the report holds its lock: the window stays
// live while the record waits, says what it waits for, and the record goes
// in once the lock is let go. Closed meanwhile (or by a signal, which
// closes it), it gives the record up at once instead of when the wait of a
// few seconds runs out, and leaves the report as it was.
TEST_F(SeriesFormTest, aRecordWaitingForTheReportsLockKeepsTheWindowLive) {
    for (const bool CloseWhileWaiting : {false, true}) {
        SCOPED_TRACE(CloseWhileWaiting ? "closed while waiting" : "the lock let go");
        std::ofstream(Report, std::ios::binary) << "";
        const int Other = open(Report.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(Other, 0);
        ASSERT_EQ(flock(Other, LOCK_EX), 0);
        TPtyBoxLine BoxLine;
        TDetectorBox Box(BoxLine);
        ASSERT_TRUE(BoxLine.Open());
        TSeriesForm& F = Open(BoxLine.PortPath());
        auto Install = Installer(Box, {{Detector("TQH3.001.007")}});
        Clock.OnSleep = [&](std::uint32_t Now) {
            Box.Step(Now);
            if (!Install(Now))
                F.StopButton->click();
        };
        // Events the window handles during the wait.
        QString SaidWhileWaiting;
        std::chrono::steady_clock::time_point Closed;
        QTimer Watch;
        Watch.setInterval(50);
        QObject::connect(&Watch, &QTimer::timeout, [&] {
            if (F.StatusLine->text().startsWith(QStringLiteral("Жду файл отчёта"))) {
                SaidWhileWaiting = F.StatusLine->text();
                if (CloseWhileWaiting) {
                    Closed = std::chrono::steady_clock::now();
                    F.close();
                } else {
                    flock(Other, LOCK_UN);
                }
                Watch.stop();
            }
        });
        Watch.start();
        F.StartButton->click();
        const auto Ended = std::chrono::steady_clock::now();
        Clock.OnSleep = nullptr;
        close(Other);
        EXPECT_EQ(SaidWhileWaiting,
                  QStringLiteral("Жду файл отчёта: в него пишет другая программа…"));
        EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
        EXPECT_FALSE(F.Running());
        if (CloseWhileWaiting) {
            EXPECT_TRUE(FileLines(Report).empty());
            // The wait would have run out after 5 s.
            EXPECT_LT(Ended - Closed, std::chrono::seconds(4));
        } else {
            EXPECT_EQ(FileLines(Report).size(), 1u);
        }
        Form.reset();
    }
}

// A port another program holds: the series ends before it begins, and the
// box says the port is busy. And while the window's series holds the port,
// the command line on it is told the same.
TEST_F(SeriesFormTest, aPortHeldElsewhereIsReportedAsBusyBothWays) {
    TSimulatedDetector Sim;
    ASSERT_TRUE(Sim.Start());
    TCOMHandle Other = NoCOMPort;
    ASSERT_TRUE(OpenCOMPort(Sim.PortPath(), 19200, Other));
    TSeriesForm& F = Open(Sim.PortPath());
    F.StartButton->click();
    CloseCOMPort(Other);
    ASSERT_EQ(Boxes.size(), 1);
    const QStringList Box = Boxes[0].split('|');
    EXPECT_EQ(Box[1], QString::fromStdString("Не могу открыть порт " + Sim.PortPath() + "."));
    EXPECT_TRUE(Box[2].contains(QStringLiteral("занят"))) << Box[2].toStdString();
    EXPECT_FALSE(F.Running());
    EXPECT_TRUE(Sim.Commands().empty());
    EXPECT_TRUE(FileLines(Report).empty());

    Boxes.clear();
    QString CliErrors;
    int CliStatus = -1;
    TFakeClock RealerClock{0, 20};
    TSeriesForm& G = Open(Sim.PortPath(), {}, &RealerClock);
    RealerClock.OnSleep = [&](std::uint32_t) {
        if (G.Records().empty() || CliStatus != -1)
            return;
        QProcess Cli;
        Cli.start(QStringLiteral(DETECTOR_SETUP_CLI_PATH),
                  {QStringLiteral("info"), QStringLiteral("--port"),
                   QString::fromStdString(Sim.PortPath())});
        Cli.waitForFinished(10000);
        CliStatus = Cli.exitCode();
        CliErrors = QString::fromUtf8(Cli.readAllStandardError());
        G.StopButton->click();
    };
    G.StartButton->click();
    RealerClock.OnSleep = nullptr;
    EXPECT_NE(CliStatus, 0);
    EXPECT_TRUE(CliErrors.contains(QStringLiteral("занят"))) << CliErrors.toStdString();
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
}

// The window opened again the same day on a report that has records: it
// shows them, in grey, before its own, and counts them in its totals. The
// PDF covers the whole file (or, as chosen, this window's records), with
// the heading asked for on every page, the installer's name remembered for
// the next time, the modes asked for, the tool's version and the report's
// name; the window says where the file went and offers to open it. A file
// that cannot be written is said so, and leaves no part of itself.
TEST_F(SeriesFormTest, thePdfCoversTheDaysReportWithTheHeadingOnEveryPage) {
    const QString PdfToText = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (PdfToText.isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString((Dir.Path() / "settings").string()));
    const std::string Today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    {
        std::ofstream Earlier(Report, std::ios::binary);
        for (int I = 1; I <= 3; ++I)
            Earlier << R"({"time":")" << Today << "T08:00:0" << I
                    << R"(+03:00","port":"COM5","firmware":"TQH3.001.00)" << I
                    << R"(","result":"ok","loop":"no","tamper":"-","asked_loop":"no"})"
                    << "\n";
    }
    TPtyBoxLine BoxLine;
    TDetectorBox Box(BoxLine);
    std::vector<TVisit> Visits = MixedBox();
    // A long box runs onto a second page.
    for (int I = 0; I < 30; ++I)
        Visits.push_back({Detector(I % 2 ? "TQH3.001.010" : "TQH3.001.007")});
    RunBox(BoxLine, Box, Visits, {QString::fromStdString(AdminWord())});
    TSeriesForm& F = *Form;
    ASSERT_EQ(F.Records().size(), Visits.size());
    EXPECT_EQ(F.EarlierRecords(), 3);
    ASSERT_EQ(F.Table->rowCount(), int(Visits.size()) + 3);
    EXPECT_EQ(F.Table->item(0, 2)->text(), QStringLiteral("TQH3.001.001"));
    EXPECT_TRUE(F.Table->item(0, 2)->font().italic());
    EXPECT_FALSE(F.Table->item(3, 2)->font().italic());
    EXPECT_EQ(F.Table->item(3, 0)->text(), QStringLiteral("4"));
    const QString Totals = QString::fromStdString(ReportTotalsText(F.ReportTable().Totals()));
    EXPECT_EQ(F.TotalsLabel->text(),
              Totals + QStringLiteral(" (в этом окне: %1, раньше: 3 — серым)").arg(Visits.size()));
    ASSERT_TRUE(F.SavePdfButton->isEnabled());

    const QString Path = QString::fromStdString((Dir.Path() / "box.pdf").string());
    TSeriesForm::TPdfChoice Asked;
    TSeriesForm::HeadingHook = [&](TSeriesForm::TPdfChoice& Choice) {
        Asked = Choice;
        Choice.Site = QStringLiteral("Склад № 3, ул. Ленина, 5");
        Choice.Customer = QStringLiteral("ООО «Ромашка»");
        Choice.Installer = QStringLiteral("Иванов И. И.");
        return true;
    };
    TSeriesForm::SaveFileHook = [&](const QString&, const QString& Suggested) {
        EXPECT_TRUE(Suggested.endsWith(QStringLiteral(".pdf"))) << Suggested.toStdString();
        return Path;
    };
    QStringList Said;
    QStringList Opened;
    TSeriesForm::SavedHook = [&](const QString& Text) {
        Said << Text;
        return true;
    };
    TSeriesForm::OpenFileHook = [&](const QString& Opening) { Opened << Opening; };
    F.SavePdfButton->click();
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
    EXPECT_TRUE(Asked.WholeFile);
    EXPECT_EQ(Said, QStringList{QStringLiteral("Отчёт сохранён в файл ") + Path});
    EXPECT_EQ(F.StatusLine->text(), QStringLiteral("Отчёт сохранён"));
    EXPECT_EQ(Opened, QStringList{Path});

    const std::vector<QStringList> Pages = PdfPages(PdfToText, Path);
    ASSERT_GE(Pages.size(), 2u);
    const QString PageCount = QString::number(Pages.size());
    for (std::size_t P = 0; P < Pages.size(); ++P) {
        SCOPED_TRACE(P);
        const QStringList& Lines = Pages[P];
        for (const QString& Line :
             {QStringLiteral("Отчёт о настройке датчиков"),
              QStringLiteral("Объект: Склад № 3, ул. Ленина, 5"),
              QStringLiteral("Заказчик: ООО «Ромашка»"), QStringLiteral("Монтажник: Иванов И. И."),
              QStringLiteral("Дата: ") +
                  QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")),
              QStringLiteral("Заданные режимы: шлейф — нормально разомкнутый"),
              QtStrings(ReportColumnTitles()).join(' ')})
            EXPECT_TRUE(Lines.contains(Line)) << "no line " << Line.toStdString();
        const QString Whole = Lines.join(' ');
        EXPECT_TRUE(Whole.contains(QStringLiteral("Страница %1 из %2").arg(P + 1).arg(PageCount)));
        EXPECT_TRUE(Whole.contains(QStringLiteral("detector-setup 1.0.0 · файл отчёта: box.jsonl")))
            << Whole.toStdString();
        EXPECT_EQ(Lines.contains(Totals), P + 1 == Pages.size());
    }
    // Each of the window's rows, as the window shows it, once.
    QStringList All;
    for (const QStringList& Lines : Pages)
        All += Lines;
    for (int Row = 0; Row < F.Table->rowCount(); ++Row) {
        QStringList Cells;
        for (int Column = 0; Column < F.Table->columnCount(); ++Column)
            Cells << F.Table->item(Row, Column)->text();
        const QString Line = Cells.join(' ').simplified();
        EXPECT_EQ(All.count(Line), 1) << "no line " << Line.toStdString();
    }

    // The command line's PDF of the same report is the window's.
    QProcess Cli;
    const QString CliPdf = QString::fromStdString((Dir.Path() / "cli.pdf").string());
    Cli.start(QStringLiteral(DETECTOR_SETUP_CLI_PATH),
              {QStringLiteral("report"), QString::fromStdString(Report), QStringLiteral("--pdf"),
               CliPdf, QStringLiteral("--site"), QStringLiteral("Склад № 3, ул. Ленина, 5"),
               QStringLiteral("--customer"), QStringLiteral("ООО «Ромашка»"),
               QStringLiteral("--installer"), QStringLiteral("Иванов И. И.")});
    ASSERT_TRUE(Cli.waitForFinished(30000));
    EXPECT_EQ(Cli.exitCode(), 0) << Cli.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(Cli.readAllStandardOutput()),
              QStringLiteral("Отчёт сохранён в файл ") + CliPdf + '\n');
    EXPECT_EQ(PdfPages(PdfToText, CliPdf), Pages);
    std::filesystem::remove(CliPdf.toStdString());

    // Only this window's records, as chosen; the installer's name is
    // offered again.
    TSeriesForm::HeadingHook = [&](TSeriesForm::TPdfChoice& Choice) {
        Asked = Choice;
        Choice.WholeFile = false;
        return true;
    };
    F.SavePdfButton->click();
    EXPECT_EQ(Asked.Installer, QStringLiteral("Иванов И. И."));
    QStringList Own;
    for (const QStringList& Lines : PdfPages(PdfToText, Path))
        Own += Lines;
    EXPECT_FALSE(Own.join(' ').contains(QStringLiteral("TQH3.001.001")));
    TReportTable Session;
    for (const TSetupRecord& Record : F.Records())
        Session.AddRecord(SetupRecordJson(Record));
    EXPECT_TRUE(Own.contains(QString::fromStdString(ReportTotalsText(Session.Totals()))));

    // A file that cannot be written is said so, in a box: a missing folder,
    // and a disk that takes only part of it (here a file size limit), which
    // leaves the PDF that was there as it was and nothing beside it.
    Said.clear();
    TSeriesForm::SaveFileHook = [&](const QString&, const QString&) {
        return QString::fromStdString((Dir.Path() / "no" / "box.pdf").string());
    };
    F.SavePdfButton->click();
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("Ошибка|Не удалось сохранить отчёт в файл ")))
        << Boxes[0].toStdString();
    const auto Before = std::filesystem::file_size(Path.toStdString());
    const auto Entries = [&] {
        std::set<std::string> Names;
        for (const auto& Entry : std::filesystem::directory_iterator(Dir.Path()))
            Names.insert(Entry.path().filename().string());
        return Names;
    };
    const std::set<std::string> Was = Entries();
    TSeriesForm::SaveFileHook = [&](const QString&, const QString&) { return Path; };
    rlimit Limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Limit), 0);
    const rlimit Unlimited = Limit;
    Limit.rlim_cur = 4096;
    const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Limit), 0);
    F.SavePdfButton->click();
    setrlimit(RLIMIT_FSIZE, &Unlimited);
    std::signal(SIGXFSZ, OldHandler);
    ASSERT_EQ(Boxes.size(), 2);
    EXPECT_TRUE(Boxes[1].startsWith(QStringLiteral("Ошибка|Не удалось сохранить отчёт в файл ")))
        << Boxes[1].toStdString();
    EXPECT_TRUE(Boxes[1].endsWith(QStringLiteral("|файл слишком велик"))) << Boxes[1].toStdString();
    EXPECT_EQ(std::filesystem::file_size(Path.toStdString()), Before);
    EXPECT_EQ(Entries(), Was);
    EXPECT_TRUE(Said.isEmpty());
}

// From the keyboard alone: Tab reaches every control, the status line, the
// table and its totals and the log.
TEST_F(SeriesFormTest, tabReachesEveryControl) {
    TSeriesForm& F = Open("/dev/null", {QString::fromStdString(AdminWord())});
    QApplication::setActiveWindow(&F);
    F.StartButton->setFocus();
    std::set<QWidget*> Reached;
    for (int I = 0; I < 40; ++I) {
        QWidget* Focus = QApplication::focusWidget();
        ASSERT_NE(Focus, nullptr);
        Reached.insert(Focus);
        QKeyEvent Tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(Focus, &Tab);
    }
    for (QWidget* Control : std::vector<QWidget*>{
             F.PortsComboBox, F.RefreshPortsButton, F.LoopOpen, F.TamperKeep, F.ReportEdit,
             F.ReportButton, F.StartButton, F.StatusLine, F.Table, F.TotalsLabel, F.Log})
        EXPECT_TRUE(Reached.count(Control))
            << Control->metaObject()->className() << " " << Control->accessibleName().toStdString();
    EXPECT_EQ(F.StatusLine->accessibleName(), F.StatusLine->text());
    EXPECT_EQ(F.Table->accessibleName(), QStringLiteral("Настроенные датчики"));
}

// With HOME empty or unset (a service, "env -i") the report still goes to
// the user's own folder, as the user database names it, and never to the
// root of the file system.
TEST(SeriesReportFile, withoutHomeTheUserDatabaseNamesTheFolder) {
    const passwd* Entry = getpwuid(getuid());
    ASSERT_NE(Entry, nullptr);
    const QString Home = QString::fromLocal8Bit(Entry->pw_dir);
    const QByteArray Was = qgetenv("HOME");
    for (const bool Unset : {true, false}) {
        SCOPED_TRACE(Unset ? "unset" : "empty");
        if (Unset)
            qunsetenv("HOME");
        else
            qputenv("HOME", "");
        const QString Path = TSeriesForm::DefaultReportPath(QDate(2026, 5, 4));
        EXPECT_TRUE(Path.startsWith(Home + QLatin1Char('/'))) << Path.toStdString();
        EXPECT_FALSE(Path.startsWith(QStringLiteral("/Documents"))) << Path.toStdString();
    }
    qputenv("HOME", Was);
}

// The status line for hands and eyes busy with detectors: its text grows
// with the window; what a detector sends is shown as plain text, never as
// markup or a picture; and a long reply wraps inside the window, which keeps
// its width during and after the series.
TEST_F(SeriesFormTest, theStatusLineGrowsWithTheWindowAndShowsRepliesAsTheyCame) {
    TSeriesForm& First = Open("/dev/null");
    First.resize(900, 660);
    QCoreApplication::processEvents();
    const int Small = First.StatusLine->font().pixelSize();
    First.resize(1600, 1000);
    QCoreApplication::processEvents();
    const int Large = First.StatusLine->font().pixelSize();
    EXPECT_GE(Small, 30);
    EXPECT_GE(Large, Small * 3 / 2) << Small << " px, then " << Large << " px";
    Form.reset();

    const std::string Digits(190, '7');
    for (const std::string& Firmware :
         {std::string("TQH3.001.<b>BOLD</b><img src=\"x.png\">"), "TQH3.001." + Digits}) {
        SCOPED_TRACE(Firmware);
        TPtyBoxLine BoxLine;
        TDetectorBox Box(BoxLine);
        ASSERT_TRUE(BoxLine.Open());
        TSeriesForm& F = Open(BoxLine.PortPath());
        F.resize(900, 660);
        QCoreApplication::processEvents();
        const int Width = F.width();
        auto Install = Installer(Box, {{Detector(Firmware.c_str()), false, 4000}});
        int Widest = 0;
        QString Shown;
        Clock.OnSleep = [&](std::uint32_t Now) {
            Box.Step(Now);
            Widest = std::max(Widest, F.width());
            if (Shown.isEmpty() && F.StatusKind() == TSeriesForm::TStatusKind::Working)
                Shown = F.StatusLine->text();
            if (!Install(Now))
                F.StopButton->click();
        };
        F.StartButton->click();
        Clock.OnSleep = nullptr;
        QCoreApplication::processEvents();
        ASSERT_EQ(F.Records().size(), 1u);
        EXPECT_EQ(F.StatusLine->textFormat(), Qt::PlainText);
        EXPECT_LE(Widest, Width);
        EXPECT_LE(F.width(), Width);
        EXPECT_LE(F.minimumSizeHint().width(), Width);
        if (Firmware.find('<') != std::string::npos) {
            Shown.remove(QChar(0x200B));
            EXPECT_TRUE(Shown.contains(QStringLiteral("<b>BOLD</b>"))) << Shown.toStdString();
        }
    }
}

} // namespace
