// The main window: the port selector, the connect button, the loop and
// tamper setting groups and the exchange log. It is the session's front end:
// it shows what the detector session reports and hands the user's clicks to
// it. The session owns the port and the connection state.
#pragma once

#include "app/TErrorBox.h"
#include "app/TLogList.h"
#include "app/TPortSelector.h"
#include "app/TSettingGroup.h"
#include "protocol/TClock.h"
#include "protocol/TConnectController.h"
#include "protocol/TConnectView.h"
#include "protocol/TDetectorLine.h"
#include "protocol/TLineHost.h"
#include "serial/TCOMPort.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCloseEvent;
class QDateTime;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QResizeEvent;
class QShowEvent;
class QToolButton;

class TMainForm : public QWidget, public TLineHost, public TConnectView {
    Q_OBJECT

public:
    // `Arguments` is the command line with the program's path first. Waits
    // use `Clock`, or the system's clock when it is null.
    // The firmware rules are `Rules`, loaded again when the window is first
    // shown.
    TMainForm(const QStringList& Arguments, TFilter& Rules, TClock* Clock = nullptr,
              QWidget* Parent = nullptr);
    ~TMainForm() override;

    bool AdminMode() const { return FAdminMode; }
    // The connect button's and radio buttons' controller, and its line.
    TConnectController& Controller() { return *FController; }
    TDetectorLine& Line() { return *FLine; }

    // Event handlers.
    void FormCreate(const QStringList& Arguments);
    void FormShow();
    void RefreshPortsSpeedButClick();
    void ConnectButtonClick();
    void SCRadioClick(QObject* Sender);
    void TamperSCClick(QObject* Sender);

    // Rebuilds the port list: the ports named with --port first, then the
    // system's ports; the first item is selected. From then on, while no
    // connection holds the port, the list follows adapters plugged in and
    // pulled out by itself (TPortSelector).
    void RefreshPorts();
    // The name the selector shows and opens for a port: a device directly
    // under /dev by its own name (ttyUSB0), any other path whole.
    static std::string ShownPortName(const std::string& Path) {
        return TPortSelector::ShownName(Path);
    }

    // Replaces each "%s" of `Pattern` with the next of `Args` ("%%" is a
    // percent sign) and logs the result.
    void AddLogFmt(const std::string& Pattern, const std::vector<std::string>& Args);

    // The selected log lines, in list order, one a line, to the clipboard.
    void CopyLogSelection();
    // The whole text of a log entry (a very long one is shown cut short).
    QString LogEntry(int Index) const;
    // The whole log, one entry a line, to a UTF-8 text file chosen in a
    // file dialog; a failure is shown in an error box. Asked for inside a
    // wait, the dialog opens when the operation is over.
    void SaveLogAs();
    // The whole log to `Path`; false with the system's reason on failure.
    bool SaveLog(const QString& Path, QString* Reason = nullptr) const;
    // The file name the dialog suggests: the date and time of `Moment`.
    static QString DefaultLogFileName(const QDateTime& Moment);
    // When set it is asked for the file instead of the dialog (`Suggested`
    // is the dialog's starting path); an empty answer cancels.
    static std::function<QString(const QString& Caption, const QString& Suggested)> SaveFileHook;
    // Longest entry the log shows whole, in characters.
    static constexpr int LogShownLength = TLogList::ShownLength;

    // TLineHost
    void AddLog(const std::string& Text) override;
    void ProcessMessages() override;
    bool Terminated() override { return FTerminated; }

    // TConnectView
    void LockPortControls(bool Lock) override;
    void ShowConnected() override;
    void LockSettingGroup(TSetting Setting, bool Lock) override;
    void LockSettingControls(bool Lock) override;
    void ShowMode(TSetting Setting, TContactMode Mode) override;
    void ShowReadMode(TSetting Setting, std::optional<TContactMode> Stated,
                      const std::string& Reply) override;

    // Every control of the loop (tamper) group enabled, or disabled.
    void LockLoopControls(bool Lock);
    void LockTamperControls(bool Lock);
    std::string SelectedPort() override;
    void ShowError(const std::string& Text, const std::string& Detail) override;

    // Opens the series window: the same program with --series and this
    // window's arguments (the administrator word, --port), in a process of
    // its own, so that each window has its own waits and the port one holds
    // is busy for the other. Reached with SeriesShortcut and from the
    // window's context menu; the window's layout has no control for it.
    void OpenSeriesWindow();
    static constexpr const char* SeriesShortcut = "Ctrl+Shift+S";
    // When set it is given the series window's arguments instead, and no
    // program is started.
    static std::function<void(const QStringList& Arguments)> OpenSeriesHook;

    // The error boxes' hook (TErrorBox::Hook) under the window's name: when
    // set it receives every box instead, and nothing is shown.
    static inline auto& MessageBoxHook = TErrorBox::Hook;

    // The mode a radio button stands for; empty for any other control.
    std::optional<TContactMode> ModeOf(const QObject* Control) const;

    // The controls, named as laid out.
    QGroupBox* GroupBox1;
    QLabel* Label2;
    TPortSelector* PortsComboBox;
    QToolButton* RefreshPortsSpeedBut;
    QPushButton* ConnectButton;
    QGroupBox* SettingsGroupBox;
    QFrame* Panel1;
    QLabel* LoopLabel;
    QRadioButton* SCRadio;
    QLabel* Label1;
    QRadioButton* NotSCRadio;
    QLabel* Label3;
    QLabel* Label4;
    QRadioButton* TamperSC;
    QLabel* Label5;
    QRadioButton* TamperNotSc;
    QLabel* Label6;
    QGroupBox* GroupBox3;
    TLogList* Log;

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    // Tab and Shift+Tab: the controls in their order, a pair of radio
    // buttons as one stop on its chosen button.
    bool focusNextPrevChild(bool Next) override;

private:
    void CreateControls();
    // Names and descriptions for assistive technology.
    void NameControls();
    // The connect button's description: whether a detector is connected.
    void DescribeConnection();
    // The focus back on the connect button after a lock moved it away.
    void RestorePortFocus();
    void AlignGroups();
    // Moves the window, frame included, to the middle of its screen.
    void CentreOnScreen();
    // Runs an event handler; an error escaping it goes to the
    // application's error handler.
    template <class TBody> void Guarded(TBody&& Body);

    bool FAdminMode = false;
    bool FAutoScroll = false;
    bool FTerminated = false;
    bool FShown = false;
    bool FFocusParked = false;
    bool FSavePending = false;
    QPointer<QWidget> FFocusParkedOn;
    std::vector<std::string> FExtraPorts;
    QStringList FArguments;
    TSystemClock FSystemClock;
    TFilter& FRules;
    TClock& FClock;
    // The port the line talks through.
    TCOMPort FSerialPort;
    std::unique_ptr<TDetectorLine> FLine;
    std::unique_ptr<TConnectController> FController;
    TSettingGroup FLoopGroup;
    TSettingGroup FTamperGroup;
};
