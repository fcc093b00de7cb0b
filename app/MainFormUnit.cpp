#include "app/MainFormUnit.h"

#include "app/MainFormLayout.h"
#include "app/ModeGuess.h"
#include "app/TApplication.h"
#include "app/TErrorBox.h"
#include "app/TPortSelector.h"
#include "app/TQtTexts.h"
#include "app/TabStops.h"
#include "app/WindowArguments.h"
#include "app/WindowLook.h"
#include "protocol/ReplyText.h"
#include "protocol/TimeFuncs.h"
#include "rules/FilterUnit.h"
#include "text/EConvertError.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <initializer_list>

std::function<QString(const QString&, const QString&)> TMainForm::SaveFileHook;
std::function<void(const QStringList&)> TMainForm::OpenSeriesHook;

namespace {

// The groups' alignment: the left group keeps its width, the bottom group
// its height, and the log its place in it.
constexpr int LeftGroupWidth = LaidOut("GroupBox1").Width;
constexpr int BottomGroupHeight = LaidOut("GroupBox3").Height;
constexpr int LogLeft = LaidOut("Log").Left;
constexpr int LogTop = LaidOut("Log").Top;

} // namespace

TMainForm::TMainForm(const QStringList& Arguments, TFilter& Rules, TClock* Clock, QWidget* Parent)
    : QWidget(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      FRules(Rules), FClock(Clock ? *Clock : FSystemClock) {
    TApplication::SetMainWindow(this);
    CreateControls();
    FormCreate(Arguments);
}

TMainForm::~TMainForm() = default;

void TMainForm::CreateControls() {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Настройка датчика"));
    setWindowIcon(WindowIcon());
    setFont(WindowFont(11));
    setFixedSize(DesignClientWidth, DesignClientHeight);

    // The controls as laid out, then what the table does not say.
    GroupBox1 = BuildLaidOut<QGroupBox>(*this, "GroupBox1");
    Label2 = BuildLaidOut<QLabel>(*this, "Label2");
    PortsComboBox = BuildLaidOut<TPortSelector>(*this, "PortsComboBox");
    RefreshPortsSpeedBut = BuildLaidOut<QToolButton>(*this, "RefreshPortsSpeedBut");
    ConnectButton = BuildLaidOut<QPushButton>(*this, "ConnectButton");
    SettingsGroupBox = BuildLaidOut<QGroupBox>(*this, "SettingsGroupBox");
    Panel1 = BuildLaidOut<QFrame>(*this, "Panel1");
    LoopLabel = BuildLaidOut<QLabel>(*this, "LoopLabel");
    SCRadio = BuildLaidOut<QRadioButton>(*this, "SCRadio");
    Label1 = BuildLaidOut<QLabel>(*this, "Label1");
    NotSCRadio = BuildLaidOut<QRadioButton>(*this, "NotSCRadio");
    Label3 = BuildLaidOut<QLabel>(*this, "Label3");
    Label4 = BuildLaidOut<QLabel>(*this, "Label4");
    TamperSC = BuildLaidOut<QRadioButton>(*this, "TamperSC");
    Label5 = BuildLaidOut<QLabel>(*this, "Label5");
    TamperNotSc = BuildLaidOut<QRadioButton>(*this, "TamperNotSc");
    Label6 = BuildLaidOut<QLabel>(*this, "Label6");
    GroupBox3 = BuildLaidOut<QGroupBox>(*this, "GroupBox3");
    Log = BuildLaidOut<TLogList>(*this, "Log", LogItemHeight);

    RefreshPortsSpeedBut->setAutoRaise(true);
    // Reached with Tab, as every control is for someone without a mouse; a
    // click leaves the focus where it was, as a speed button does.
    RefreshPortsSpeedBut->setFocusPolicy(Qt::TabFocus);
    RefreshPortsSpeedBut->setIcon(RefreshGlyph());
    RefreshPortsSpeedBut->setIconSize(QSize(16, 16));
    ConnectButton->setAutoDefault(false);
    // The loop pair's panel has no bevel: it only keeps that pair's buttons
    // exclusive among themselves.
    Panel1->setFrameShape(QFrame::NoFrame);
    auto* SaveAction = new QAction(QStringLiteral("Сохранить в файл…"), Log);
    connect(SaveAction, &QAction::triggered, this, [this] { SaveLogAs(); });
    Log->addAction(SaveAction);
    // The series window, from the keyboard or the window's context menu.
    auto* SeriesAction = new QAction(QStringLiteral("Настройка серии датчиков…"), this);
    SeriesAction->setShortcut(QKeySequence(QString::fromLatin1(SeriesShortcut)));
    SeriesAction->setShortcutContext(Qt::WindowShortcut);
    connect(SeriesAction, &QAction::triggered, this, [this] { OpenSeriesWindow(); });
    addAction(SeriesAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // Tab order: selector, refresh button, connect button, the tamper pair,
    // then the loop panel (normally open first), then the log.
    setTabOrder(PortsComboBox, RefreshPortsSpeedBut);
    setTabOrder(RefreshPortsSpeedBut, ConnectButton);
    setTabOrder(ConnectButton, TamperSC);
    setTabOrder(TamperSC, TamperNotSc);
    setTabOrder(TamperNotSc, NotSCRadio);
    setTabOrder(NotSCRadio, SCRadio);
    setTabOrder(SCRadio, Log);

    NameControls();
    FLoopGroup = TSettingGroup(LoopLabel, SCRadio, Label1, NotSCRadio, Label3);
    FTamperGroup = TSettingGroup(Label4, TamperSC, Label5, TamperNotSc, Label6);
    FLoopGroup.SetEnabled(false);
    FTamperGroup.SetEnabled(false);

    connect(RefreshPortsSpeedBut, &QToolButton::clicked, this,
            [this] { RefreshPortsSpeedButClick(); });
    connect(ConnectButton, &QPushButton::clicked, this, [this] { ConnectButtonClick(); });
    // A radio button's handler runs whenever it becomes checked, by the user
    // or by the program; the program's own checks block it (ShowMode).
    for (QRadioButton* Radio : {SCRadio, NotSCRadio})
        connect(Radio, &QRadioButton::toggled, this, [this, Radio](bool Checked) {
            if (Checked)
                SCRadioClick(Radio);
        });
    for (QRadioButton* Radio : {TamperSC, TamperNotSc})
        connect(Radio, &QRadioButton::toggled, this, [this, Radio](bool Checked) {
            if (Checked)
                TamperSCClick(Radio);
        });
}

void TMainForm::NameControls() {
    // A screen reader names a control after the label whose buddy it is, as
    // a sighted user reads the label beside it (the setting groups name
    // their radio buttons, which carry no text of their own).
    Label2->setBuddy(PortsComboBox);
    const QString Refresh = QStringLiteral("Обновить список портов");
    RefreshPortsSpeedBut->setAccessibleName(Refresh);
    RefreshPortsSpeedBut->setToolTip(Refresh);
    Log->setAccessibleName(GroupBox3->title());
    DescribeConnection();
}

void TMainForm::DescribeConnection() {
    if (!FLine || !FLine->Connected()) {
        ConnectButton->setAccessibleDescription(QStringLiteral("Прибор не подключён"));
        return;
    }
    ConnectButton->setAccessibleDescription(
        QStringLiteral("Подключён прибор %1, порт %2")
            .arg(QString::fromStdString(FLine->Firmware()), PortsComboBox->currentText()));
}

void TMainForm::FormCreate(const QStringList& Arguments) {
    const TWindowArguments Asked = ReadWindowArguments(Arguments);
    FAdminMode = Asked.Admin;
    FExtraPorts = Asked.Ports;
    FArguments = Arguments;
    FAutoScroll = true;
    FController.reset();
    FLine = std::make_unique<TDetectorLine>(*this, FClock, FSerialPort, FRules, FAdminMode);
    FController = std::make_unique<TConnectController>(*this, *FLine);
}

void TMainForm::FormShow() {
    // A rules error leaves this handler here, for the application's error
    // box: the window keeps its design width and the port selector stays
    // empty until the refresh button is pressed.
    FRules.UpdateFilter();

    const int OuterWidth = FAdminMode ? AdminOuterWidth : NormalOuterWidth;
    const int FrameWidth = frameGeometry().width() - geometry().width();
    setFixedSize(OuterWidth - FrameWidth, height());
    CentreOnScreen();

    RefreshPorts();
}

void TMainForm::CentreOnScreen() {
    const QScreen* Screen = screen();
    if (!Screen)
        return;
    const QRect Area = Screen->availableGeometry();
    const QSize Outer = frameGeometry().size() - geometry().size() + size();
    move(Area.x() + (Area.width() - Outer.width()) / 2,
         Area.y() + (Area.height() - Outer.height()) / 2);
}

void TMainForm::RefreshPorts() {
    PortsComboBox->SetNamedPorts(FExtraPorts);
    PortsComboBox->Refresh();
}

template <class TBody> void TMainForm::Guarded(TBody&& Body) {
    try {
        Body();
    } catch (...) {
        TApplication::HandleException(std::current_exception());
    }
}

void TMainForm::RefreshPortsSpeedButClick() {
    Guarded([this] { RefreshPorts(); });
}

void TMainForm::ConnectButtonClick() {
    Guarded([this] { FController->ConnectButtonClick(); });
}

void TMainForm::SCRadioClick(QObject* Sender) {
    Guarded([this, Sender] {
        if (const auto Mode = FLoopGroup.ModeOf(Sender))
            FController->ChooseMode(TSetting::Loop, *Mode);
    });
}

void TMainForm::TamperSCClick(QObject* Sender) {
    Guarded([this, Sender] {
        if (const auto Mode = FTamperGroup.ModeOf(Sender))
            FController->ChooseMode(TSetting::Tamper, *Mode);
    });
}

std::optional<TContactMode> TMainForm::ModeOf(const QObject* Control) const {
    if (const auto Mode = FLoopGroup.ModeOf(Control))
        return Mode;
    return FTamperGroup.ModeOf(Control);
}

void TMainForm::AddLog(const std::string& Text) {
    for (const std::string& Message : LogMessages(Text))
        Log->AddEntry(QString::fromStdString(GetTimeStamp() + ": " + Message));
    if (FAutoScroll && Log->count() > 0)
        Log->scrollToBottom();
}

void TMainForm::AddLogFmt(const std::string& Pattern, const std::vector<std::string>& Args) {
    std::string Text;
    std::size_t Next = 0;
    for (std::size_t I = 0; I < Pattern.size(); ++I) {
        if (Pattern[I] == '%' && I + 1 < Pattern.size()) {
            if (Pattern[I + 1] == '%') {
                Text += '%';
                ++I;
                continue;
            }
            if (Pattern[I + 1] == 's') {
                if (Next >= Args.size())
                    throw EConvertError("Format '" + Pattern +
                                        "' invalid or incompatible with argument list");
                Text += Args[Next++];
                ++I;
                continue;
            }
        }
        Text += Pattern[I];
    }
    AddLog(Text);
}

QString TMainForm::LogEntry(int Index) const {
    return Log->Entry(Index);
}

void TMainForm::CopyLogSelection() {
    Log->CopySelection();
}

QString TMainForm::DefaultLogFileName(const QDateTime& Moment) {
    return QStringLiteral("detector-setup-log-%1.txt")
        .arg(Moment.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
}

void TMainForm::SaveLogAs() {
    // Inside a wait the dialog's own loop would hold the exchange past its
    // time-out: the dialog opens once the operation is over.
    if (FController && FController->Busy()) {
        if (!FSavePending) {
            FSavePending = true;
            QTimer::singleShot(100, this, [this] {
                FSavePending = false;
                SaveLogAs();
            });
        }
        return;
    }
    TQtTexts::Load();
    QString Folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (Folder.isEmpty() || !QDir(Folder).exists())
        Folder = QDir::homePath();
    const QString Suggested =
        QDir(Folder).filePath(DefaultLogFileName(QDateTime::currentDateTime()));
    const QString Caption = QStringLiteral("Сохранить журнал обмена");
    const QString Path = SaveFileHook
                             ? SaveFileHook(Caption, Suggested)
                             : QFileDialog::getSaveFileName(
                                   this, Caption, Suggested,
                                   QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*)"));
    if (Path.isEmpty())
        return;
    QString Reason;
    if (!SaveLog(Path, &Reason))
        TErrorBox::Show(this, QStringLiteral("Ошибка"),
                        QStringLiteral("Не удалось сохранить журнал в файл %1.")
                            .arg(QDir::toNativeSeparators(Path)),
                        Reason);
}

bool TMainForm::SaveLog(const QString& Path, QString* Reason) const {
    TQtTexts::Load(); // the file's errors
    return Log->Save(Path, Reason);
}

void TMainForm::OpenSeriesWindow() {
    const QStringList Arguments = QStringList{QStringLiteral("--series")} + FArguments.mid(1);
    if (OpenSeriesHook) {
        OpenSeriesHook(Arguments);
        return;
    }
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), Arguments))
        TErrorBox::Show(this, QStringLiteral("Ошибка"),
                        QStringLiteral("Не удалось открыть окно настройки серии датчиков."));
}

void TMainForm::LockPortControls(bool Lock) {
    const QWidget* Had = focusWidget();
    const bool PortFocus =
        Had == PortsComboBox || Had == RefreshPortsSpeedBut || Had == ConnectButton;
    PortsComboBox->setEnabled(!Lock);
    RefreshPortsSpeedBut->setEnabled(!Lock);
    ConnectButton->setEnabled(!Lock);
    if (Lock && PortFocus) {
        FFocusParked = true;
        FFocusParkedOn = focusWidget();
    }
    if (!Lock) {
        ConnectButton->setText(QStringLiteral("Подключить"));
        RestorePortFocus();
    }
    DescribeConnection();
}

void TMainForm::ShowConnected() {
    PortsComboBox->setEnabled(false);
    RefreshPortsSpeedBut->setEnabled(false);
    ConnectButton->setEnabled(true);
    ConnectButton->setText(QStringLiteral("Отключить"));
    RestorePortFocus();
    DescribeConnection();
}

void TMainForm::RestorePortFocus() {
    // Disabling the focused button sent the focus on to the log; once the
    // button is back, so is the focus, unless the user has moved it since.
    if (FFocusParked && focusWidget() == FFocusParkedOn)
        ConnectButton->setFocus(Qt::OtherFocusReason);
    FFocusParked = false;
    FFocusParkedOn = nullptr;
}

void TMainForm::LockLoopControls(bool Lock) {
    FLoopGroup.SetEnabled(!Lock);
}

void TMainForm::LockTamperControls(bool Lock) {
    FTamperGroup.SetEnabled(!Lock);
}

void TMainForm::LockSettingControls(bool Lock) {
    FLoopGroup.SetEnabled(!Lock);
    FTamperGroup.SetEnabled(!Lock);
    if (Lock) {
        FLoopGroup.Uncheck();
        FTamperGroup.Uncheck();
    }
}

void TMainForm::LockSettingGroup(TSetting Setting, bool Lock) {
    if (Setting == TSetting::Loop)
        LockLoopControls(Lock);
    else
        LockTamperControls(Lock);
}

void TMainForm::ShowMode(TSetting Setting, TContactMode Mode) {
    (Setting == TSetting::Loop ? FLoopGroup : FTamperGroup).ShowMode(Mode);
}

void TMainForm::ShowReadMode(TSetting Setting, std::optional<TContactMode> Stated,
                             const std::string& Reply) {
    // A reply that names no mode outright still checks a button: the one
    // the window guesses from it.
    ShowMode(Setting, Stated ? *Stated : GuessedMode(Reply));
}

std::string TMainForm::SelectedPort() {
    return PortsComboBox->currentText().toStdString();
}

void TMainForm::ShowError(const std::string& Text, const std::string& Detail) {
    // After the window was closed nobody would see the box, and its loop
    // would keep the ending program alive.
    if (FTerminated)
        return;
    TErrorBox::Show(this, QStringLiteral("Ошибка"), QString::fromStdString(Text),
                    QString::fromStdString(Detail));
}

void TMainForm::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TMainForm::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (FShown)
        return;
    FShown = true;
    // Centred at the design size first, where the window stays when the
    // show handler does not get as far as its own width.
    CentreOnScreen();
    Guarded([this] { FormShow(); });
}

void TMainForm::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    AlignGroups();
}

void TMainForm::AlignGroups() {
    // GroupBox3 at the bottom across the whole width, GroupBox1 on the left
    // above it, SettingsGroupBox in what remains; all with 3-pixel margins.
    const int W = width();
    const int H = height();
    const int M = AlignMargin;
    GroupBox3->setGeometry(M, H - M - BottomGroupHeight, std::max(0, W - 2 * M), BottomGroupHeight);
    const int TopHeight = std::max(0, H - BottomGroupHeight - 4 * M);
    GroupBox1->setGeometry(M, M, LeftGroupWidth, TopHeight);
    const int SettingsLeft = M + LeftGroupWidth + 2 * M;
    SettingsGroupBox->setGeometry(SettingsLeft, M, std::max(0, W - SettingsLeft - M), TopHeight);
    Log->setGeometry(LogLeft, LogTop, std::max(0, GroupBox3->width() - 2 * LogLeft),
                     std::max(0, GroupBox3->height() - LogTop - LogLeft));
}

bool TMainForm::focusNextPrevChild(bool Next) {
    // The tamper pair comes before the loop panel, and in the panel
    // "normally open" before "normally closed".
    QWidget* To = NextTabStop(*this,
                              {{PortsComboBox},
                               {RefreshPortsSpeedBut},
                               {ConnectButton},
                               {TamperSC, TamperNotSc},
                               {NotSCRadio, SCRadio},
                               {Log}},
                              focusWidget(), Next);
    if (!To)
        return QWidget::focusNextPrevChild(Next);
    To->setFocus(Next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TMainForm::closeEvent(QCloseEvent* Event) {
    // Every wait in progress ends at once; the program ends when the
    // outermost handler has returned. Every event loop ends, a box's too,
    // and one started later returns at once: quit() would do nothing before
    // the program's own loop runs, and the start-up error box would stay.
    FTerminated = true;
    TApplication::MainWindowClosed(this);
    Event->accept();
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
