#include "MainFormUnit.h"

#include "COMUtils.h"
#include "EConvertError.h"
#include "FilterUnit.h"
#include "PortDescription.h"
#include "ReplyText.h"
#include "TAppImages.h"
#include "TApplication.h"
#include "TDrawnIconEngine.h"
#include "TLogItemDelegate.h"
#include "TPortComboBox.h"
#include "TPortItemDelegate.h"
#include "TimeFuncs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <initializer_list>

#ifndef DS_ADMIN_WORD
#define DS_ADMIN_WORD "qurvo"
#endif

TMainForm* MainForm = nullptr;

std::function<void(const QString&, const QString&, const QString&)> TMainForm::MessageBoxHook;
std::function<QString(const QString&, const QString&)> TMainForm::SaveFileHook;

namespace {

// Client size at design time; the width changes with the mode when shown.
constexpr int DesignClientWidth = 619;
constexpr int DesignClientHeight = 292;
constexpr int AdminOuterWidth = 625;
constexpr int NormalOuterWidth = 390;
// The groups' alignment: margins, the left group's width, the bottom
// group's height, and where the log sits in it.
constexpr int AlignMargin = 3;
constexpr int LeftGroupWidth = 172;
constexpr int BottomGroupHeight = 182;
constexpr int LogLeft = 2;
constexpr int LogTop = 15;
constexpr int LogItemHeight = 13;

const char* const PortOption = "--port=";

QLabel* MakeLabel(QWidget* Parent, const char* Name, const QString& Caption, int Left, int Top,
                  int Width, int Height) {
    auto* Label = new QLabel(Caption, Parent);
    Label->setObjectName(QString::fromLatin1(Name));
    Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Labels size themselves to their caption: never narrower than laid out,
    // wider when the font in use needs it.
    const int TextWidth = QFontMetrics(Label->font()).horizontalAdvance(Caption);
    Label->setGeometry(Left, Top, std::max(Width, TextWidth), Height);
    return Label;
}

QRadioButton* MakeRadio(QWidget* Parent, const char* Name, int Tag, int Left, int Top, int Width,
                        int Height) {
    auto* Radio = new QRadioButton(Parent);
    Radio->setObjectName(QString::fromLatin1(Name));
    Radio->setProperty("Tag", Tag);
    Radio->setGeometry(Left, Top, Width, Height);
    return Radio;
}

QGroupBox* MakeGroup(QWidget* Parent, const char* Name, const QString& Caption) {
    auto* Group = new QGroupBox(Caption, Parent);
    Group->setObjectName(QString::fromLatin1(Name));
    return Group;
}

// The refresh glyph, drawn at the screen's own pixel size.
QIcon RefreshGlyph() {
    return QIcon(new TDrawnIconEngine(DrawRefresh, 16, true));
}

// The window icon, drawn for each size the system asks for (window frame,
// task bar, task switcher). Sizes up to 64 pixels are offered: the desktop's
// launchers take the installed 128-pixel picture, and drawing that size at
// start-up would cost more than the whole window's text.
QIcon WindowIcon() {
    return QIcon(new TDrawnIconEngine(
        DrawIcon, 128, false,
        {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)}));
}

} // namespace

TMainForm::TMainForm(const QStringList& Arguments, TClock* Clock, QWidget* Parent)
    : QWidget(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      FClock(Clock ? *Clock : FSystemClock) {
    MainForm = this;
    CreateControls();
    FormCreate(Arguments);
}

TMainForm::~TMainForm() {
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::CreateControls() {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Настройка датчика"));
    setWindowIcon(WindowIcon());
    // Tahoma 11 px; where it is missing a narrow sans font keeps the captions
    // within their places. One family, not a list: the fonts after the first
    // would make every font of the window ask the font configuration for its
    // whole list of fallbacks before the first frame, where one family's
    // fallbacks are looked up only for a character it lacks.
    const QString Tahoma = QStringLiteral("Tahoma");
    QFont Font(QFontDatabase::families().contains(Tahoma)
                   ? Tahoma
                   : QStringLiteral("DejaVu Sans Condensed"));
    Font.setPixelSize(11);
    Font.setStyleHint(QFont::SansSerif);
    setFont(Font);
    setFixedSize(DesignClientWidth, DesignClientHeight);

    // Connection.
    GroupBox1 = MakeGroup(this, "GroupBox1", QStringLiteral("Подключение"));
    GroupBox1->setGeometry(3, 3, 172, 98);
    Label2 = MakeLabel(GroupBox1, "Label2", QStringLiteral("Порт:"), 16, 32, 29, 13);
    PortsComboBox = new TPortComboBox(GroupBox1);
    PortsComboBox->setObjectName(QStringLiteral("PortsComboBox"));
    PortsComboBox->setEditable(false);
    PortsComboBox->setGeometry(51, 29, 86, 21);
    connect(PortsComboBox, &QComboBox::currentIndexChanged, this,
            [this] { DescribeSelectedPort(); });
    RefreshPortsSpeedBut = new QToolButton(GroupBox1);
    RefreshPortsSpeedBut->setObjectName(QStringLiteral("RefreshPortsSpeedBut"));
    RefreshPortsSpeedBut->setAutoRaise(true);
    // Reached with Tab, as every control is for someone without a mouse; a
    // click leaves the focus where it was, as a speed button does.
    RefreshPortsSpeedBut->setFocusPolicy(Qt::TabFocus);
    RefreshPortsSpeedBut->setIcon(RefreshGlyph());
    RefreshPortsSpeedBut->setIconSize(QSize(16, 16));
    RefreshPortsSpeedBut->setGeometry(143, 28, 23, 22);
    ConnectButton = new QPushButton(QStringLiteral("Подключить"), GroupBox1);
    ConnectButton->setObjectName(QStringLiteral("ConnectButton"));
    ConnectButton->setAutoDefault(false);
    ConnectButton->setGeometry(16, 56, 150, 25);

    // Settings: the loop pair in its own panel, the tamper pair beside it.
    SettingsGroupBox = MakeGroup(this, "SettingsGroupBox", QStringLiteral("Настройка"));
    SettingsGroupBox->setGeometry(181, 3, 435, 98);
    Panel1 = new QFrame(SettingsGroupBox);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setGeometry(8, 16, 177, 73);
    LoopLabel = MakeLabel(Panel1, "LoopLabel", QStringLiteral("Внешний шлейф"), 24, 3, 81, 13);
    SCRadio = MakeRadio(Panel1, "SCRadio", 1, 24, 22, 15, 17);
    Label1 = MakeLabel(Panel1, "Label1", QStringLiteral("нормально замкнутый"), 45, 23, 112, 13);
    NotSCRadio = MakeRadio(Panel1, "NotSCRadio", 0, 24, 45, 14, 17);
    Label3 = MakeLabel(Panel1, "Label3", QStringLiteral("нормально разомкнутый"), 45, 46, 124, 13);
    Label4 = MakeLabel(SettingsGroupBox, "Label4", QStringLiteral("Тампер"), 224, 19, 36, 13);
    TamperSC = MakeRadio(SettingsGroupBox, "TamperSC", 1, 224, 38, 17, 17);
    Label5 = MakeLabel(SettingsGroupBox, "Label5", QStringLiteral("нормально замкнутый"), 242, 39,
                       112, 13);
    TamperNotSc = MakeRadio(SettingsGroupBox, "TamperNotSc", 0, 224, 61, 17, 17);
    Label6 = MakeLabel(SettingsGroupBox, "Label6", QStringLiteral("нормально разомкнутый"), 242, 62,
                       124, 13);

    // Data exchange.
    GroupBox3 = MakeGroup(this, "GroupBox3", QStringLiteral("Обмен данными"));
    GroupBox3->setGeometry(3, 107, 613, 182);
    Log = new QListWidget(GroupBox3);
    Log->setObjectName(QStringLiteral("Log"));
    Log->setGeometry(LogLeft, LogTop, 609, 165);
    Log->setItemDelegate(new TLogItemDelegate(LogItemHeight, Log));
    Log->setUniformItemSizes(true);
    Log->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    Log->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Log->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* CopyAction = new QAction(QStringLiteral("Копировать"), Log);
    CopyAction->setShortcut(QKeySequence::Copy);
    CopyAction->setShortcutContext(Qt::WidgetShortcut);
    connect(CopyAction, &QAction::triggered, this, [this] { CopyLogSelection(); });
    Log->addAction(CopyAction);
    auto* SelectAllAction = new QAction(QStringLiteral("Выделить всё"), Log);
    SelectAllAction->setShortcut(QKeySequence::SelectAll);
    SelectAllAction->setShortcutContext(Qt::WidgetShortcut);
    connect(SelectAllAction, &QAction::triggered, Log, &QListWidget::selectAll);
    Log->addAction(SelectAllAction);
    auto* SaveAction = new QAction(QStringLiteral("Сохранить в файл…"), Log);
    connect(SaveAction, &QAction::triggered, this, [this] { SaveLogAs(); });
    Log->addAction(SaveAction);
    Log->installEventFilter(this);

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
    SetLoopEnabled(false);
    SetTamperEnabled(false);

    connect(RefreshPortsSpeedBut, &QToolButton::clicked, this,
            [this] { RefreshPortsSpeedButClick(); });
    connect(ConnectButton, &QPushButton::clicked, this, [this] { ConnectButtonClick(); });
    // A radio button's handler runs whenever it becomes checked, by the user
    // or by the program; the program's own checks block it (ShowLoopMode).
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
    // a sighted user reads the label beside it; the radio buttons carry no
    // text of their own. Their description says which pair they belong to,
    // as both pairs read the same.
    Label2->setBuddy(PortsComboBox);
    Label1->setBuddy(SCRadio);
    Label3->setBuddy(NotSCRadio);
    Label5->setBuddy(TamperSC);
    Label6->setBuddy(TamperNotSc);
    for (QRadioButton* Radio : {SCRadio, NotSCRadio})
        Radio->setAccessibleDescription(LoopLabel->text());
    for (QRadioButton* Radio : {TamperSC, TamperNotSc})
        Radio->setAccessibleDescription(Label4->text());
    const QString Refresh = QStringLiteral("Обновить список портов");
    RefreshPortsSpeedBut->setAccessibleName(Refresh);
    RefreshPortsSpeedBut->setToolTip(Refresh);
    Log->setAccessibleName(GroupBox3->title());
    DescribeConnection();
}

void TMainForm::DescribeConnection() {
    if (!FSession || !FSession->Connected()) {
        ConnectButton->setAccessibleDescription(QStringLiteral("Прибор не подключён"));
        return;
    }
    ConnectButton->setAccessibleDescription(
        QStringLiteral("Подключён прибор %1, порт %2")
            .arg(QString::fromStdString(FSession->Firmware()), PortsComboBox->currentText()));
}

void TMainForm::FormCreate(const QStringList& Arguments) {
    FAdminMode = false;
    FExtraPorts.clear();
    for (qsizetype I = 1; I < Arguments.size(); ++I) {
        const QString& Argument = Arguments[I];
        if (IsAdminArgument(Argument.toStdString(), DS_ADMIN_WORD))
            FAdminMode = true;
        if (Argument.startsWith(QLatin1String(PortOption))) {
            const QString Name =
                Argument.mid(qsizetype(std::char_traits<char>::length(PortOption)));
            if (!Name.isEmpty())
                FExtraPorts.push_back(Name.toStdString());
        }
    }
    FAutoScroll = true;
    FSession = std::make_unique<TDetectorSession>(*this, FClock, FAdminMode);
}

void TMainForm::FormShow() {
    // A rules error is reported, and the window still takes its width and
    // lists the ports: the program is usable with the rules it has.
    try {
        UpdateFilter();
    } catch (...) {
        TApplication::HandleException(std::current_exception());
    }

    const int OuterWidth = FAdminMode ? AdminOuterWidth : NormalOuterWidth;
    const int FrameWidth = frameGeometry().width() - geometry().width();
    const int FrameHeight = frameGeometry().height() - geometry().height();
    setFixedSize(OuterWidth - FrameWidth, height());
    if (const QScreen* Screen = screen()) {
        const QRect Area = Screen->availableGeometry();
        move(Area.x() + (Area.width() - OuterWidth) / 2,
             Area.y() + (Area.height() - (height() + FrameHeight)) / 2);
    }

    RefreshPorts();
}

void TMainForm::RefreshPorts() {
    PortsComboBox->clear();
    std::vector<std::string> SystemPorts;
    GetCOMPortList(SystemPorts);
    // The ports named with --port first; a port named twice is listed once,
    // however it was written (/dev/ttyUSB0, ttyUSB0).
    std::vector<std::string> Paths;
    for (const auto* List : {&FExtraPorts, &SystemPorts})
        for (const std::string& Path : *List)
            if (std::none_of(Paths.begin(), Paths.end(), [&Path](const std::string& Listed) {
                    return ShownPortName(Listed) == ShownPortName(Path);
                }))
                Paths.push_back(Path);

    // A device under /dev shows by its own name (ttyUSB0), which opening
    // accepts as it is: the selector is too narrow for /dev/ttyUSB and a
    // digit. The open list adds what each port is; the tip names both.
    const std::vector<TPortDescription> Descriptions = DescribeCOMPorts(Paths);
    for (std::size_t I = 0; I < Paths.size(); ++I) {
        const QString Name = QString::fromStdString(ShownPortName(Paths[I]));
        const QString Path = QString::fromStdString(Paths[I]);
        const QString Description = QString::fromStdString(Descriptions[I].Text);
        const int Index = PortsComboBox->count();
        PortsComboBox->addItem(Name, Path);
        PortsComboBox->setItemData(Index, Description, TPortItemDelegate::DescriptionRole);
        PortsComboBox->setItemData(Index, TPortItemDelegate::ListText(Path, Description),
                                   Qt::ToolTipRole);
    }
    if (PortsComboBox->count() > 0)
        PortsComboBox->setCurrentIndex(0);
    DescribeSelectedPort();
}

std::string TMainForm::ShownPortName(const std::string& Path) {
    const std::string Dev = "/dev/";
    if (Path.size() > Dev.size() && Path.compare(0, Dev.size(), Dev) == 0 &&
        Path.find('/', Dev.size()) == std::string::npos)
        return Path.substr(Dev.size());
    return Path;
}

void TMainForm::DescribeSelectedPort() {
    const int Index = PortsComboBox->currentIndex();
    const QString Tip =
        Index < 0 ? QString() : PortsComboBox->itemData(Index, Qt::ToolTipRole).toString();
    PortsComboBox->setToolTip(Tip);
    PortsComboBox->setAccessibleDescription(Tip);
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
    Guarded([this] { FSession->ConnectButtonClick(); });
}

void TMainForm::SCRadioClick(QObject* Sender) {
    Guarded([this, Sender] { FSession->SCRadioClick(Tag(Sender)); });
}

void TMainForm::TamperSCClick(QObject* Sender) {
    Guarded([this, Sender] { FSession->TamperSCClick(Tag(Sender)); });
}

int TMainForm::Tag(const QObject* Control) {
    return Control ? Control->property("Tag").toInt() : 0;
}

void TMainForm::AddLog(const std::string& Text) {
    for (const std::string& Message : LogMessages(Text)) {
        const QString Entry = QString::fromStdString(GetTimeStamp() + ": " + Message);
        // Drawing a line of a megabyte (a detector flooding the wire) takes a
        // second at every repaint: such an entry is shown cut short, and
        // copying it still gives the whole entry.
        if (Entry.size() <= LogShownLength) {
            Log->addItem(Entry);
            continue;
        }
        auto* Item = new QListWidgetItem(
            Entry.left(LogShownLength) +
            QStringLiteral("… (ещё %1 знаков)").arg(Entry.size() - LogShownLength));
        Item->setData(Qt::UserRole, Entry);
        Log->addItem(Item);
    }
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
    const QListWidgetItem* Item = Log->item(Index);
    const QVariant Whole = Item->data(Qt::UserRole);
    return Whole.isValid() ? Whole.toString() : Item->text();
}

void TMainForm::CopyLogSelection() {
    QStringList Lines;
    for (int I = 0; I < Log->count(); ++I)
        if (Log->item(I)->isSelected())
            Lines << LogEntry(I);
    if (!Lines.isEmpty())
        QGuiApplication::clipboard()->setText(Lines.join(u'\n'));
}

QString TMainForm::DefaultLogFileName(const QDateTime& Moment) {
    return QStringLiteral("detector-setup-log-%1.txt")
        .arg(Moment.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
}

void TMainForm::SaveLogAs() {
    // Inside a wait the dialog's own loop would hold the exchange past its
    // time-out: the dialog opens once the operation is over.
    if (FSession && FSession->Busy()) {
        if (!FSavePending) {
            FSavePending = true;
            QTimer::singleShot(100, this, [this] {
                FSavePending = false;
                SaveLogAs();
            });
        }
        return;
    }
    TApplication::LoadQtTexts();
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
        ShowErrorBox(this, QStringLiteral("Ошибка"),
                     QStringLiteral("Не удалось сохранить журнал в файл %1.")
                         .arg(QDir::toNativeSeparators(Path)),
                     Reason);
}

bool TMainForm::SaveLog(const QString& Path, QString* Reason) const {
    TApplication::LoadQtTexts(); // the file's errors
    // Written beside the target and renamed over it when complete, so a full
    // disk never leaves half a log in place of an older one.
    QSaveFile File(Path);
    if (File.open(QIODevice::WriteOnly | QIODevice::Text)) {
        for (int I = 0; I < Log->count(); ++I) {
            File.write(LogEntry(I).toUtf8());
            File.write("\n");
        }
        if (File.commit())
            return true;
    }
    if (Reason)
        *Reason = File.errorString();
    return false;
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

void TMainForm::SetLoopEnabled(bool Enabled) {
    for (QWidget* Control :
         std::initializer_list<QWidget*>{LoopLabel, Label1, Label3, SCRadio, NotSCRadio})
        Control->setEnabled(Enabled);
}

void TMainForm::SetTamperEnabled(bool Enabled) {
    for (QWidget* Control :
         std::initializer_list<QWidget*>{Label4, Label5, Label6, TamperSC, TamperNotSc})
        Control->setEnabled(Enabled);
}

void TMainForm::LockLoopControls(bool Lock) {
    SetLoopEnabled(!Lock);
}

void TMainForm::LockTamperControls(bool Lock) {
    SetTamperEnabled(!Lock);
}

void TMainForm::LockSettingControls(bool Lock) {
    SetLoopEnabled(!Lock);
    SetTamperEnabled(!Lock);
    if (Lock)
        for (QRadioButton* Radio : {SCRadio, NotSCRadio, TamperSC, TamperNotSc})
            Uncheck(Radio);
}

void TMainForm::Uncheck(QRadioButton* Radio) {
    if (!Radio->isChecked())
        return;
    // An exclusive button refuses to be unchecked directly.
    const bool Exclusive = Radio->autoExclusive();
    Radio->setAutoExclusive(false);
    Radio->setChecked(false);
    Radio->setAutoExclusive(Exclusive);
}

void TMainForm::CheckWithoutClick(QRadioButton* Checked, QRadioButton* Other) {
    const QSignalBlocker BlockChecked(Checked);
    const QSignalBlocker BlockOther(Other);
    Checked->setChecked(true);
}

void TMainForm::ShowLoopMode(int Value) {
    if (Value == Tag(NotSCRadio))
        CheckWithoutClick(NotSCRadio, SCRadio);
    else
        CheckWithoutClick(SCRadio, NotSCRadio);
}

void TMainForm::ShowTamperMode(int Value) {
    if (Value == Tag(TamperNotSc))
        CheckWithoutClick(TamperNotSc, TamperSC);
    else
        CheckWithoutClick(TamperSC, TamperNotSc);
}

std::string TMainForm::SelectedPort() {
    return PortsComboBox->currentText().toStdString();
}

void TMainForm::ShowError(const std::string& Text, const std::string& Detail) {
    // After the window was closed nobody would see the box, and its loop
    // would keep the ending program alive.
    if (FTerminated)
        return;
    ShowErrorBox(this, QStringLiteral("Ошибка"), QString::fromStdString(Text),
                 QString::fromStdString(Detail));
}

void TMainForm::ShowErrorBox(QWidget* Parent, const QString& Caption, const QString& Text,
                             const QString& Detail) {
    TApplication::LoadQtTexts();
    if (MessageBoxHook) {
        MessageBoxHook(Caption, Text, Detail);
        return;
    }
    QMessageBox Box(QMessageBox::Critical, Caption, Text, QMessageBox::Ok, Parent);
    // The reason goes under the fixed text, so the box keeps its single OK
    // button (a details section would add a second one).
    if (!Detail.isEmpty())
        Box.setInformativeText(Detail);
    Box.exec();
}

void TMainForm::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TMainForm::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (FShown)
        return;
    FShown = true;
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

bool TMainForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == Log && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->matches(QKeySequence::Copy)) {
        CopyLogSelection();
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

bool TMainForm::focusNextPrevChild(bool Next) {
    // Tab goes through the controls in the order laid out; a pair of radio
    // buttons is one stop, on its chosen button (so that the mode is read
    // out and an arrow key changes it), or on the pair's first when neither
    // is chosen.
    const auto PairStop = [](QRadioButton* First, QRadioButton* Second) -> QWidget* {
        if (Second->isChecked() && Second->isEnabled())
            return Second;
        return First->isEnabled() ? First : Second->isEnabled() ? Second : nullptr;
    };
    std::vector<QWidget*> Stops;
    for (QWidget* Stop :
         {static_cast<QWidget*>(PortsComboBox), static_cast<QWidget*>(RefreshPortsSpeedBut),
          static_cast<QWidget*>(ConnectButton), PairStop(TamperSC, TamperNotSc),
          PairStop(NotSCRadio, SCRadio), static_cast<QWidget*>(Log)})
        if (Stop && Stop->isEnabled() && Stop->isVisibleTo(this))
            Stops.push_back(Stop);
    QWidget* Current = focusWidget();
    if (Current == SCRadio || Current == NotSCRadio)
        Current = PairStop(NotSCRadio, SCRadio);
    else if (Current == TamperSC || Current == TamperNotSc)
        Current = PairStop(TamperSC, TamperNotSc);
    const auto At = std::find(Stops.begin(), Stops.end(), Current);
    if (Stops.empty() || At == Stops.end())
        return QWidget::focusNextPrevChild(Next);
    const std::ptrdiff_t Count = static_cast<std::ptrdiff_t>(Stops.size());
    const std::ptrdiff_t Index = ((At - Stops.begin()) + (Next ? 1 : Count - 1)) % Count;
    Stops[static_cast<std::size_t>(Index)]->setFocus(Next ? Qt::TabFocusReason
                                                          : Qt::BacktabFocusReason);
    return true;
}

void TMainForm::closeEvent(QCloseEvent* Event) {
    // Every wait in progress ends at once; the program ends when the
    // outermost handler has returned.
    FTerminated = true;
    Event->accept();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}
