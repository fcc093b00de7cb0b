// The series window: detectors set up one after another on one cable, for
// an installer with a box of them. It runs the same series as the command
// line (TSeriesSetup) and appends the same report; it shows the series on a
// large status line, a table of the detectors done with their totals, and
// the exchange log, and it tells each result by a sound, a colour and an
// announcement for screen readers. The table goes to the customer as a PDF.
//
// As in the main window everything runs on the window's thread: the series
// runs inside the start button's handler and its waits pump the window's
// events, so the window stays live and the stop button ends the waits.
#pragma once

#include "app/TLogList.h"
#include "app/TPortSelector.h"
#include "protocol/SetupDetector.h"
#include "protocol/TClock.h"
#include "protocol/TLineHost.h"
#include "protocol/TSetupRecord.h"
#include "report/TReportTable.h"

#include <QAccessible>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCloseEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QResizeEvent;
class QShowEvent;
class QTableWidget;
class QTimer;
class QToolButton;

class TSeriesForm : public QWidget, public TLineHost {
    Q_OBJECT

public:
    // How the status line looks: what the series is doing, or how the last
    // detector went.
    enum class TStatusKind { Idle, Waiting, Working, Done, Failed, Warning };

    // `Arguments` is the command line with the program's path first (the
    // administrator word and --port as in the main window: WindowArguments). Waits use
    // `Clock`, or the system's clock when it is null.
    // The firmware rules are `Rules`, loaded again when the window is first
    // shown.
    TSeriesForm(const QStringList& Arguments, TFilter& Rules, TClock* Clock = nullptr,
                QWidget* Parent = nullptr);
    ~TSeriesForm() override;

    bool AdminMode() const { return FAdminMode; }
    bool Running() const { return FRunning; }

    // Event handlers.
    void RefreshPorts();
    void StartButtonClick();
    void StopButtonClick();
    void ReportButtonClick();
    void SavePdfButtonClick();

    // The report file the series appends to.
    QString ReportPath() const;
    // The report's default: a file for `Day` in the user's documents folder;
    // empty when the user has no home (the window then asks for a file).
    static QString DefaultReportPath(const QDate& Day);
    // The detectors done in this window, in order. The table shows the
    // report file's records (those made before, in grey, then this
    // window's) as the PDF does (the command line's `report` shows a report
    // file the same way, ReportTableText).
    const std::vector<TSetupRecord>& Records() const { return FRecords; }
    const TReportTable& ReportTable() const { return FTable; }
    // How many of the table's records were in the file before this window
    // added any.
    int EarlierRecords() const { return FEarlier; }
    // Reads the report file named in the window into the table, when it is
    // not the one shown already.
    void LoadReport();

    // What the PDF is to show: its heading, and whether every record of the
    // report file or only this window's.
    struct TPdfChoice {
        QString Site;
        QString Customer;
        QString Installer;
        bool WholeFile = true;
    };
    // The table to `Path` as a PDF; false with the reason on failure.
    bool SavePdf(const QString& Path, const TPdfChoice& Choice, QString* Reason = nullptr) const;

    // When set they are asked instead of the dialogs: the file (`Suggested`
    // is the dialog's starting path; an empty answer cancels), the PDF's
    // heading and records (`Choice` comes filled with what the window
    // remembers; false cancels), and, once it is saved, whether to open it
    // (`Text` says where it went; true opens it, through OpenFileHook when
    // that is set).
    static std::function<QString(const QString& Caption, const QString& Suggested)> SaveFileHook;
    static std::function<bool(TPdfChoice& Choice)> HeadingHook;
    static std::function<bool(const QString& Text)> SavedHook;
    static std::function<void(const QString& Path)> OpenFileHook;
    // Told of every event the window sends to assistive technology (the
    // platform's own bridge is told as well).
    static std::function<void(QObject* Object, QAccessible::Event Kind)> AccessibleEventHook;

    // TLineHost
    void AddLog(const std::string& Text) override;
    void ProcessMessages() override;
    bool Terminated() override { return FClosed || FStopAsked; }

    // The controls.
    QGroupBox* PortGroup;
    TPortSelector* PortsComboBox;
    QToolButton* RefreshPortsButton;
    QGroupBox* LoopGroup;
    QRadioButton* LoopClosed;
    QRadioButton* LoopOpen;
    QRadioButton* LoopKeep;
    QGroupBox* TamperGroup; // administrator mode only
    QRadioButton* TamperClosed;
    QRadioButton* TamperOpen;
    QRadioButton* TamperKeep;
    QLineEdit* ReportEdit;
    QPushButton* ReportButton;
    QPushButton* StartButton;
    QPushButton* StopButton;
    QPushButton* SavePdfButton;
    QLabel* StatusLine;
    QTableWidget* Table;
    QLabel* TotalsLabel;
    QGroupBox* LogGroup;
    TLogList* Log;

    TStatusKind StatusKind() const { return FStatusKind; }

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool focusNextPrevChild(bool Next) override;

private:
    void CreateControls();
    void ReadArguments(const QStringList& Arguments);
    // What is to be written; empty with the reason in `Why` when nothing is.
    std::optional<TSetupRequest> Request(QString& Why) const;
    void RunSeries(const TSetupRequest& Request);
    void SetRunning(bool Running);
    void ShowStatus(const QString& Text, TStatusKind Kind);
    // The status line's text size for the window's size: a share of its
    // width or height, whichever is less, within bounds.
    void FitStatusFont();
    static constexpr int StatusWidthShare = 26;
    static constexpr int StatusHeightShare = 16;
    static constexpr int StatusMinPixels = 30;
    static constexpr int StatusMaxPixels = 96;
    void AddRecord(const TSetupRecord& Record);
    void ShowRow(int Row, bool WithDate);
    void ShowTotals();
    bool AskPdfChoice(TPdfChoice& Choice);
    void TellSaved(const QString& Path);
    void Announce();
    void TellAssistiveTechnology(QAccessible::Event Kind);

    bool FAdminMode = false;
    bool FRunning = false;
    bool FClosed = false;
    bool FStopAsked = false;
    bool FShown = false;
    bool FReportChosen = false;
    std::string FPort;
    std::vector<std::string> FExtraPorts;
    TStatusKind FStatusKind = TStatusKind::Idle;
    std::vector<TSetupRecord> FRecords;
    TReportTable FTable;        // the report file's records and this window's
    TReportTable FSessionTable; // this window's only
    TFilter& FRules;
    int FEarlier = 0;
    QString FLoadedPath;
    bool FLoaded = false;
    TSetupRequest FAsked;
    QTimer* FLoadTimer = nullptr;
    TClock* FClock;
};
