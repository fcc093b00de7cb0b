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
#include "protocol/TFrontEnd.h"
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
class QToolButton;

class TSeriesForm : public QWidget, public TFrontEnd {
    Q_OBJECT

public:
    // How the status line looks: what the series is doing, or how the last
    // detector went.
    enum class TStatusKind { Idle, Waiting, Working, Done, Failed, Warning };

    // `Arguments` is the command line with the program's path first (the
    // administrator word and --port=NAME as in the main window). Waits use
    // `Clock`, or the system's clock when it is null.
    explicit TSeriesForm(const QStringList& Arguments, TClock* Clock = nullptr,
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
    // The report's default: a file for `Day` in the user's documents folder.
    static QString DefaultReportPath(const QDate& Day);
    // The detectors done in this window, in order, and as the table and
    // the PDF show them (the command line's `report` shows a report file
    // the same way, ReportTableText).
    const std::vector<TSetupRecord>& Records() const { return FRecords; }
    const TReportTable& ReportTable() const { return FTable; }
    // The table to `Path` as a PDF with the heading given; false with the
    // reason on failure.
    bool SavePdf(const QString& Path, const QString& Site, const QString& Customer,
                 QString* Reason = nullptr) const;

    // When set they are asked instead of the dialogs: the file (`Suggested`
    // is the dialog's starting path; an empty answer cancels), and the PDF's
    // site and customer (false cancels).
    static std::function<QString(const QString& Caption, const QString& Suggested)> SaveFileHook;
    static std::function<bool(QString& Site, QString& Customer)> HeadingHook;
    // Told of every event the window sends to assistive technology (the
    // platform's own bridge is told as well).
    static std::function<void(QObject* Object, QAccessible::Event Kind)> AccessibleEventHook;

    // TFrontEnd
    void AddLog(const std::string& Text) override;
    void LockPortControls(bool) override {}
    void ShowConnected() override {}
    void LockLoopControls(bool) override {}
    void LockTamperControls(bool) override {}
    void LockSettingControls(bool) override {}
    void ShowLoopMode(int) override {}
    void ShowTamperMode(int) override {}
    std::string SelectedPort() override { return FPort; }
    void ShowError(const std::string& Text, const std::string& Detail) override;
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
    TReportTable FTable;
    TClock* FClock;
};
