/*
 * Drives a window in which an installer picks a port and contact modes, then sets detectors one
 * after another, with results going into a report file that can be saved as a PDF. The start
 * button's handler stays inside RunSeries until the series ends; the window lives meanwhile
 * through ProcessMessages, so other handlers can run in the middle of it and FRunning guards them.
 * LoadReport fills the tables from the chosen file and must run before the series starts;
 * AddRecord then adds rows to the same tables. FEarlier marks where the rows read from the file
 * end and this window's begin.
 */
#include "app/TSeriesForm.h"

#include "app/QtStrings.h"
#include "app/SeriesPdfDocument.h"
#include "app/TApplication.h"
#include "app/TErrorBox.h"
#include "app/TQtTexts.h"
#include "app/TResultSound.h"
#include "app/UserHome.h"
#include "app/WindowArguments.h"
#include "app/WindowLook.h"
#include "protocol/OpenFailureText.h"
#include "protocol/ReplyText.h"
#include "protocol/TDetectorLine.h"
#include "protocol/TSeriesSetup.h"
#include "protocol/TimeFuncs.h"
#include "report/ReportTableText.h"
#include "report/TSeriesRun.h"
#include "report/TSetupReport.h"
#include "rules/FilterUnit.h"
#include "serial/TCOMPort.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <memory>

// Receives a caption and a suggested path and returns the chosen one, an empty string meaning
// cancelled. It stands in for both file dialogs: the report's and the PDF's.
std::function<QString(const QString&, const QString&)> TSeriesForm::SaveFileHook;
// Replaces the dialog of AskPdfChoice: it may change the choice it is given, and returning false
// cancels the saving.
std::function<bool(TSeriesForm::TPdfChoice&)> TSeriesForm::HeadingHook;
// Replaces the box that tells of a saved PDF; it gets the message, and true means that the file is
// to be opened.
std::function<bool(const QString&)> TSeriesForm::SavedHook;
std::function<void(const QString&)> TSeriesForm::OpenFileHook;
// Called in addition to the real accessibility event, which is sent either way.
std::function<void(QObject*, QAccessible::Event)> TSeriesForm::AccessibleEventHook;

namespace {

// The table's columns of the time (dated past midnight) and of the result
// (coloured).
constexpr int TimeColumn = 1;
// Both column numbers are indexes into the cells ReportRowCells returns, so they have to follow
// the order of that function and of ReportColumnTitles.
constexpr int ResultColumn = 5;

// The status line's colours: background, then text.
std::pair<QColor, QColor> StatusColours(TSeriesForm::TStatusKind Kind) {
    switch (Kind) {
    case TSeriesForm::TStatusKind::Idle:
        return {QColor(0xe8, 0xe8, 0xe8), Qt::black};
    case TSeriesForm::TStatusKind::Waiting:
        return {QColor(0x1f, 0x4e, 0x9c), Qt::white};
    case TSeriesForm::TStatusKind::Working:
        return {QColor(0xf2, 0xc1, 0x2e), Qt::black};
    case TSeriesForm::TStatusKind::Done:
        return {QColor(0x1e, 0x7b, 0x34), Qt::white};
    case TSeriesForm::TStatusKind::Failed:
        return {QColor(0xb0, 0x1c, 0x1c), Qt::white};
    case TSeriesForm::TStatusKind::Warning:
        return {QColor(0xe0, 0x6c, 0x00), Qt::white};
    }
    // Reached only by a value outside the enumeration; each named kind has returned by now.
    return {Qt::white, Qt::black};
}

// Three buttons for one setting: normally closed, normally open, as it is.
QGroupBox* ModeGroup(const QString& Title, QRadioButton*& Closed, QRadioButton*& Open,
                     QRadioButton*& Keep) {
    auto* Group = new QGroupBox(Title);
    auto* Layout = new QVBoxLayout(Group);
    Closed = new QRadioButton(QStringLiteral("нормально замкнутый"));
    Open = new QRadioButton(QStringLiteral("нормально разомкнутый"));
    Keep = new QRadioButton(QStringLiteral("не менять"));
    // The layout makes the group the parent of its buttons, and radio buttons exclude one another
    // within one parent, so the loop and the tamper are chosen independently. The captions are the
    // same in both groups; the description tells a screen reader which setting a button belongs
    // to.
    for (QRadioButton* Radio : {Closed, Open, Keep}) {
        Radio->setAccessibleDescription(Title);
        Layout->addWidget(Radio);
    }
    return Group;
}

// The user's documents folder, where reports go unless the user says
// otherwise; empty when the user has no home.
QString DocumentsFolder() {
    SettleUserHome();
    const QString Home = UserHomeFolder();
    // Without a home the system is not asked for a documents folder, and the empty result makes
    // RunSeries ask the user for a file.
    if (Home.isEmpty())
        return {};
    const QString Folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return Folder.isEmpty() ? Home : Folder;
}

// An empty result stands both for "не менять" and for a group with no button chosen. Request tells
// the two apart for the loop before it calls this.
std::optional<TContactMode> ChosenMode(const QRadioButton* Closed, const QRadioButton* Open) {
    if (Closed->isChecked())
        return TContactMode::NormallyClosed;
    if (Open->isChecked())
        return TContactMode::NormallyOpen;
    return std::nullopt;
}

} // namespace

// Clock may be null: RunSeries then uses a system clock of its own.
TSeriesForm::TSeriesForm(const QStringList& Arguments, TFilter& Rules, TClock* Clock,
                         QWidget* Parent)
    : QWidget(Parent, Qt::Window), FRules(Rules), FClock(Clock) {
    TApplication::SetMainWindow(this);
    // The arguments come before the controls because CreateControls needs FAdminMode to show or
    // hide the tamper group.
    ReadArguments(Arguments);
    CreateControls();
}

TSeriesForm::~TSeriesForm() = default;

void TSeriesForm::ReadArguments(const QStringList& Arguments) {
    const TWindowArguments Asked = ReadWindowArguments(Arguments);
    FAdminMode = Asked.Admin;
    FExtraPorts = Asked.Ports;
}

// Builds the controls first and connects their signals near the end, so that the values put in
// here do not count as the user's edits.
void TSeriesForm::CreateControls() {
    setObjectName(QStringLiteral("SeriesForm"));
    setWindowTitle(QStringLiteral("Настройка серии датчиков"));
    setWindowIcon(WindowIcon());
    // The main window's font (Tahoma, or a narrow sans font where it is
    // missing), a little larger: this window is read from further away.
    setFont(WindowFont(13));

    PortGroup = new QGroupBox(QStringLiteral("Подключение"));
    auto* PortLayout = new QHBoxLayout(PortGroup);
    auto* PortLabel = new QLabel(QStringLiteral("Порт:"));
    PortsComboBox = new TPortSelector(nullptr);
    PortsComboBox->setMinimumWidth(120);
    PortLabel->setBuddy(PortsComboBox);
    RefreshPortsButton = new QToolButton;
    RefreshPortsButton->setIcon(RefreshGlyph());
    RefreshPortsButton->setIconSize(QSize(16, 16));
    RefreshPortsButton->setAutoRaise(true);
    const QString Refresh = QStringLiteral("Обновить список портов");
    RefreshPortsButton->setAccessibleName(Refresh);
    RefreshPortsButton->setToolTip(Refresh);
    PortLayout->addWidget(PortLabel);
    PortLayout->addWidget(PortsComboBox, 1);
    PortLayout->addWidget(RefreshPortsButton);

    LoopGroup = ModeGroup(QStringLiteral("Внешний шлейф"), LoopClosed, LoopOpen, LoopKeep);
    TamperGroup = ModeGroup(QStringLiteral("Тампер"), TamperClosed, TamperOpen, TamperKeep);
    LoopClosed->setObjectName(QStringLiteral("LoopClosed"));
    LoopOpen->setObjectName(QStringLiteral("LoopOpen"));
    LoopKeep->setObjectName(QStringLiteral("LoopKeep"));
    TamperClosed->setObjectName(QStringLiteral("TamperClosed"));
    TamperOpen->setObjectName(QStringLiteral("TamperOpen"));
    TamperKeep->setObjectName(QStringLiteral("TamperKeep"));
    // The tamper starts at "не менять", while the loop starts with nothing chosen: Request refuses
    // to start until the user has decided on it.
    TamperKeep->setChecked(true);
    // The group exists even when hidden, so its pointers are valid in either mode; Request ignores
    // its buttons outside the admin mode.
    TamperGroup->setVisible(FAdminMode);

    auto* Top = new QHBoxLayout;
    Top->addWidget(PortGroup, 1);
    Top->addWidget(LoopGroup);
    Top->addWidget(TamperGroup);

    auto* ReportRow = new QHBoxLayout;
    auto* ReportLabel = new QLabel(QStringLiteral("Файл отчёта:"));
    // The default path goes in through the constructor, before textChanged is connected, so
    // FReportChosen is not set by it and RunSeries may still move on to a new day's file.
    ReportEdit = new QLineEdit(DefaultReportPath(QDate::currentDate()));
    ReportLabel->setBuddy(ReportEdit);
    ReportButton = new QPushButton(QStringLiteral("Выбрать…"));
    ReportButton->setAccessibleName(QStringLiteral("Выбрать файл отчёта"));
    ReportRow->addWidget(ReportLabel);
    ReportRow->addWidget(ReportEdit, 1);
    ReportRow->addWidget(ReportButton);

    auto* Buttons = new QHBoxLayout;
    StartButton = new QPushButton(QStringLiteral("Начать"));
    StopButton = new QPushButton(QStringLiteral("Остановить"));
    SavePdfButton = new QPushButton(QStringLiteral("Сохранить отчёт…"));
    for (QPushButton* Button : {StartButton, StopButton, SavePdfButton}) {
        Button->setAutoDefault(false);
        Button->setMinimumHeight(32);
    }
    StartButton->setDefault(true);
    StopButton->setEnabled(false);
    SavePdfButton->setEnabled(false);
    Buttons->addWidget(StartButton);
    Buttons->addWidget(StopButton);
    Buttons->addStretch(1);
    Buttons->addWidget(SavePdfButton);

    StatusLine = new QLabel;
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    // What a detector sends is shown as it is, never as markup; a long reply
    // wraps within the window instead of widening it.
    StatusLine->setTextFormat(Qt::PlainText);
    StatusLine->setWordWrap(true);
    StatusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusLine->setAlignment(Qt::AlignCenter);
    // Without this the label would not paint the Window colour that ShowStatus puts in its
    // palette, and the status would lose its background.
    StatusLine->setAutoFillBackground(true);
    StatusLine->setFocusPolicy(Qt::TabFocus); // read out when reached with Tab
    QFont Big = StatusLine->font();
    Big.setBold(true);
    StatusLine->setFont(Big);
    // Sets the first size from the window's current one; later sizes come from resizeEvent.
    // FitStatusFont changes a copy of the label's font, so the bold set above stays.
    FitStatusFont();

    const QStringList Titles = QtStrings(ReportColumnTitles());
    // The number of titles fixes the number of columns, which must match the cells ShowRow writes
    // for a row.
    Table = new QTableWidget(0, int(Titles.size()));
    Table->setHorizontalHeaderLabels(Titles);
    Table->setAccessibleName(QStringLiteral("Настроенные датчики"));
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setTabKeyNavigation(false); // Tab leaves the table
    Table->verticalHeader()->setVisible(false);
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 8);
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // This has to follow the call without a column number, which sets the mode of every section
    // and would undo it. Column 6 takes the width the others leave, so the table needs at least
    // seven columns.
    Table->horizontalHeader()->setSectionResizeMode(6, QHeaderView::Stretch);
    TotalsLabel = new QLabel;
    TotalsLabel->setFocusPolicy(Qt::TabFocus);
    QFont TotalsFont = TotalsLabel->font();
    TotalsFont.setBold(true);
    TotalsLabel->setFont(TotalsFont);

    auto* TablePane = new QWidget;
    auto* TableLayout = new QVBoxLayout(TablePane);
    TableLayout->setContentsMargins(0, 0, 0, 0);
    TableLayout->addWidget(Table, 1);
    TableLayout->addWidget(TotalsLabel);

    LogGroup = new QGroupBox(QStringLiteral("Обмен данными"));
    auto* LogLayout = new QVBoxLayout(LogGroup);
    Log = new TLogList(nullptr, 13);
    Log->setAccessibleName(LogGroup->title());
    LogLayout->addWidget(Log);

    auto* Splitter = new QSplitter(Qt::Vertical);
    Splitter->addWidget(TablePane);
    Splitter->addWidget(LogGroup);
    // Height gained by enlarging the window is shared between the table and the log in the
    // proportion 3 to 2.
    Splitter->setStretchFactor(0, 3);
    Splitter->setStretchFactor(1, 2);
    Splitter->setChildrenCollapsible(true);

    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Top);
    Layout->addLayout(ReportRow);
    Layout->addLayout(Buttons);
    Layout->addWidget(StatusLine);
    Layout->addWidget(Splitter, 1);

    resize(900, 660);
    ShowStatus(QStringLiteral("Выберите порт и режим, нажмите «Начать»"), TStatusKind::Idle);
    TotalsLabel->setText(QString::fromStdString(ReportTotalsText(FTable.Totals())));
    TotalsLabel->setAccessibleName(TotalsLabel->text());

    connect(RefreshPortsButton, &QToolButton::clicked, this, [this] { RefreshPorts(); });
    connect(StartButton, &QPushButton::clicked, this, [this] { StartButtonClick(); });
    connect(StopButton, &QPushButton::clicked, this, [this] { StopButtonClick(); });
    connect(ReportButton, &QPushButton::clicked, this, [this] { ReportButtonClick(); });
    connect(SavePdfButton, &QPushButton::clicked, this, [this] { SavePdfButtonClick(); });
    // Fires for typing and for the file dialog's choice alike. Once set, the flag makes RunSeries
    // keep the path as it stands: no change to the day's default, and no folder created for it.
    connect(ReportEdit, &QLineEdit::textChanged, this, [this] { FReportChosen = true; });
    // The file named is read once the user stops typing, or leaves the
    // field.
    FLoadTimer = new QTimer(this);
    FLoadTimer->setSingleShot(true);
    FLoadTimer->setInterval(400);
    connect(FLoadTimer, &QTimer::timeout, this, [this] { LoadReport(); });
    // Every change starts the timer anew, so its 400 ms count from the last keystroke and a
    // half-typed path is normally not read.
    connect(ReportEdit, &QLineEdit::textChanged, FLoadTimer, qOverload<>(&QTimer::start));
    connect(ReportEdit, &QLineEdit::editingFinished, this, [this] { LoadReport(); });
    // Comes after the timer is made, since LoadReport stops it first. It shows what the default
    // file already holds.
    LoadReport();
}

void TSeriesForm::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    FitStatusFont();
}

// Takes the smaller of two shares, of the width and of the height, so a wide but low window does
// not get an oversized line, then keeps the result within the two limits. The minimum height
// leaves room for about two lines: a font of 20 pixels gives 20 * 2 + 12 = 52.
void TSeriesForm::FitStatusFont() {
    // Read from a few steps away: the text grows with the window.
    const int Pixels =
        std::clamp(std::min(width() / StatusWidthShare, height() / StatusHeightShare),
                   StatusMinPixels, StatusMaxPixels);
    QFont Big = StatusLine->font();
    // Most steps of dragging a window's edge leave the size as it is; returning here spares the
    // label a new font and another layout.
    if (Big.pixelSize() == Pixels)
        return;
    Big.setPixelSize(Pixels);
    StatusLine->setFont(Big);
    StatusLine->setMinimumHeight(Pixels * 2 + 12);
}

void TSeriesForm::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // A window can be shown more than once, for instance after being hidden; the rules and the
    // ports are prepared at the first showing only.
    if (FShown)
        return;
    // Set before the work below, so that another show event arriving while an error is on the
    // screen does not start it again.
    FShown = true;
    // Two separate try blocks: when the rules cannot be updated the ports are still listed.
    // Neither exception may leave an event handler, since Qt does not carry exceptions through its
    // event loop.
    try {
        FRules.UpdateFilter();
    } catch (...) {
        TApplication::HandleException(std::current_exception());
    }
    try {
        RefreshPorts();
    } catch (...) {
        TApplication::HandleException(std::current_exception());
    }
    StartButton->setFocus(Qt::OtherFocusReason);
}

void TSeriesForm::RefreshPorts() {
    // The ports named with --port first; from then on the list follows the
    // adapters plugged in and pulled out while no series holds the port.
    PortsComboBox->SetNamedPorts(FExtraPorts);
    PortsComboBox->Refresh();
}

// Gives one file per day. The year comes first in the name, so sorting by name is sorting by day.
// Empty when there is no folder to put it in.
QString TSeriesForm::DefaultReportPath(const QDate& Day) {
    const QString Folder = DocumentsFolder();
    if (Folder.isEmpty())
        return {};
    return QDir::toNativeSeparators(
        QDir(Folder).filePath(QStringLiteral("detector-setup-report-%1.jsonl")
                                  .arg(Day.toString(QStringLiteral("yyyy-MM-dd")))));
}

QString TSeriesForm::ReportPath() const {
    // Trimming makes a field of nothing but spaces count as empty, which RunSeries and LoadReport
    // rely on when they test the path.
    return ReportEdit->text().trimmed();
}

void TSeriesForm::ReportButtonClick() {
    const QString Caption = QStringLiteral("Файл отчёта");
    TQtTexts::Load();
    // The report is appended to: choosing a file that is there is no
    // overwrite, so the dialog does not ask about one.
    const QString Path =
        SaveFileHook
            ? SaveFileHook(Caption, ReportPath())
            : QFileDialog::getSaveFileName(this, Caption, ReportPath(),
                                           QStringLiteral("Отчёты (*.jsonl);;Все файлы (*)"),
                                           nullptr, QFileDialog::DontConfirmOverwrite);
    // A cancelled dialog leaves the field and the loaded table untouched; RunSeries notices it by
    // the path still being empty.
    if (Path.isEmpty())
        return;
    ReportEdit->setText(QDir::toNativeSeparators(Path));
    // Changing the text has started the load timer; loading here shows the file at once and stops
    // that timer.
    LoadReport();
}

// Makes the tables match the path in the field. Changing to another file starts the session
// afresh: this window's records so far leave the table and the session's counts, though not the
// file they were written to.
void TSeriesForm::LoadReport() {
    // While a series runs the tables belong to it: a reload would drop its records from view and
    // move the border FEarlier marks.
    if (FRunning)
        return;
    FLoadTimer->stop();
    const QString Path = ReportPath();
    // Reading the same file again would turn this window's own records into earlier ones. FLoaded
    // is needed beside the path because an empty path equals the initial FLoadedPath, and the
    // first load has to go through even then.
    if (FLoaded && Path == FLoadedPath)
        return;
    FLoaded = true;
    FLoadedPath = Path;
    FTable = TReportTable();
    FSessionTable = TReportTable();
    FRecords.clear();
    Table->setRowCount(0);
    // A file that is not there yet is an empty day; one that cannot be read
    // is said when the series opens it.
    std::string Error;
    if (!Path.isEmpty() && QFileInfo(Path).isFile())
        ReadReportFile(QDir::fromNativeSeparators(Path).toStdString(), FTable, Error);
    // Every row so far came from the file. Rows with an index below this number are earlier ones,
    // and AddRecord appends after them, so the border holds until the next load.
    FEarlier = int(FTable.Rows().size());
    const bool WithDate = ReportSpansDays(FTable);
    Table->setRowCount(FEarlier);
    for (int Row = 0; Row < FEarlier; ++Row)
        ShowRow(Row, WithDate);
    Table->scrollToBottom();
    ShowTotals();
    SavePdfButton->setEnabled(!FRunning && !FTable.Rows().empty());
}

// Writes the whole row into the table widget, where the row must already exist; FTable must hold a
// row of the same index.
void TSeriesForm::ShowRow(int Row, bool WithDate) {
    const QStringList Cells = QtStrings(ReportRowCells(FTable.Rows()[std::size_t(Row)], WithDate));
    const bool Earlier = Row < FEarlier;
    const std::string& Result = FTable.Rows()[std::size_t(Row)].Result;
    for (int Column = 0; Column < Cells.size(); ++Column) {
        auto* Item = new QTableWidgetItem(Cells[Column]);
        // Earlier rows are grey in the result column as well, so green and red mark this window's
        // detectors only.
        if (Earlier) {
            // Made before this window: grey and slanted, and said so.
            Item->setForeground(QColor(0x6e, 0x6e, 0x6e));
            QFont Font = Table->font();
            Font.setItalic(true);
            Item->setFont(Font);
            Item->setToolTip(QStringLiteral("Записано раньше, до этого окна"));
            Item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("записано раньше"));
        } else if (Column == ResultColumn) {
            // Green needs exactly "ok"; any other result text is shown as a failure, a refusal
            // included.
            Item->setForeground(Result == "ok" ? QColor(0x1e, 0x7b, 0x34)
                                               : QColor(0xb0, 0x1c, 0x1c));
        }
        // The table takes ownership of the item and deletes the one it replaces.
        Table->setItem(Row, Column, Item);
    }
}

void TSeriesForm::ShowTotals() {
    QString Text = QString::fromStdString(ReportTotalsText(FTable.Totals()));
    // The split is added only when the file had rows before. With 12 earlier rows and a session
    // count of 3, the text ends with 3 for this window and 12 for earlier.
    if (FEarlier > 0)
        Text += QStringLiteral(" (в этом окне: %1, раньше: %2 — серым)")
                    .arg(FSessionTable.Totals().Records)
                    .arg(FEarlier);
    TotalsLabel->setText(Text);
    TotalsLabel->setAccessibleName(Text);
}

// Turns the buttons into a request, or returns nothing and puts the reason in Why; on success Why
// is left alone.
std::optional<TSetupRequest> TSeriesForm::Request(QString& Why) const {
    TSetupRequest Request;
    // No button chosen is an error of its own, apart from "не менять", because ChosenMode returns
    // the same empty value for both.
    if (!LoopClosed->isChecked() && !LoopOpen->isChecked() && !LoopKeep->isChecked()) {
        Why = QStringLiteral("Выберите режим внешнего шлейфа.");
        return std::nullopt;
    }
    Request.Loop = ChosenMode(LoopClosed, LoopOpen);
    // Outside the admin mode the tamper stays unset whatever its hidden buttons hold.
    if (FAdminMode)
        Request.Tamper = ChosenMode(TamperClosed, TamperOpen);
    // "Не менять" for the loop is acceptable while the tamper is to be written: in the admin mode,
    // loop kept and tamper closed passes with Tamper alone set. With both kept there is nothing to
    // do.
    if (!Request.Loop && !Request.Tamper) {
        Why = QStringLiteral("Нечего записывать: выберите режим внешнего шлейфа") +
              (FAdminMode ? QStringLiteral(" или тампера.") : QStringLiteral("."));
        return std::nullopt;
    }
    return Request;
}

// Checks the choices, then runs the whole series before returning. The test of FRunning prevents a
// second series from being started inside the first.
void TSeriesForm::StartButtonClick() {
    if (FRunning)
        return;
    try {
        QString Why;
        const std::optional<TSetupRequest> Asked = Request(Why);
        if (!Asked) {
            TErrorBox::Show(this, QStringLiteral("Ошибка"), Why);
            return;
        }
        if (PortsComboBox->currentText().isEmpty()) {
            TErrorBox::Show(this, QStringLiteral("Ошибка"), QStringLiteral("Не выбран порт."));
            return;
        }
        RunSeries(*Asked);
    } catch (...) {
        // An exception skips the SetRunning(false) in RunSeries; without this call the controls
        // would stay disabled. It comes before the error is shown, so the window is usable again
        // by then.
        SetRunning(false);
        TApplication::HandleException(std::current_exception());
    }
}

void TSeriesForm::RunSeries(const TSetupRequest& Asked) {
    // A new day's default report, when the window was left open overnight.
    if (!FReportChosen) {
        // With signals blocked the new default neither marks the report as chosen by the user nor
        // starts the load timer.
        const QSignalBlocker Blocker(ReportEdit);
        ReportEdit->setText(DefaultReportPath(QDate::currentDate()));
    }
    // No home to keep it in: the user says where.
    if (ReportPath().isEmpty()) {
        ReportButtonClick();
        if (ReportPath().isEmpty())
            return;
    }
    // Must come before SetRunning(true), after which LoadReport does nothing. It also catches a
    // path typed less than 400 ms ago, so the table shows the same file the report is about to
    // open.
    LoadReport();
    const QString Path = ReportPath();
    // The report first: a series whose results cannot be kept does not
    // touch the port.
    TSetupReport Report;
    std::string Error = "не указан файл";
    // A folder is created only for the default path. For a path the user chose, a missing folder
    // is left to Open, so a mistyped path does not create folders.
    if (!Path.isEmpty() && !FReportChosen)
        QDir().mkpath(QFileInfo(Path).absolutePath());
    if (Path.isEmpty() || !Report.Open(QDir::fromNativeSeparators(Path).toStdString(), Error)) {
        TErrorBox::Show(this, QStringLiteral("Ошибка"),
                        QStringLiteral("Не удалось открыть файл отчёта %1.").arg(Path),
                        QString::fromStdString(Error));
        return;
    }

    // Kept for AddRecord, which needs the request to put each record into the report's form.
    FAsked = Asked;
    FPort = PortsComboBox->currentText().toStdString();
    // Clears a stop asked for during an earlier series, which would otherwise carry over to this
    // one.
    FStopAsked = false;
    // Comes after the last early return, so a series that could not begin leaves the controls as
    // they were.
    SetRunning(true);
    TSystemClock SystemClock;
    TClock& Clock = FClock ? *FClock : SystemClock;
    TCOMPort SerialPort;
    // The clock, the port and the report are declared before the run that refers to them, so they
    // are destroyed after it.
    TSeriesRun Series(*this, Clock, SerialPort, FRules, FAdminMode, FPort, Asked, Report);
    // Another program appending to the report: the window stays live
    // meanwhile and, past a moment, says what it waits for; closing it
    // gives the record up.
    const auto WaitFrom = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    // The first call of a wait only notes the time. With calls at 0, 200 and 350 ms the warning
    // appears at 350, and once only, since the status is then already Warning. Recorded clears the
    // shared time, so the next wait is measured from its own start.
    Report.SetWaitHook([this, WaitFrom] {
        const auto Now = std::chrono::steady_clock::now();
        if (!*WaitFrom)
            *WaitFrom = Now;
        else if (Now - **WaitFrom > std::chrono::milliseconds(300) &&
                 FStatusKind != TStatusKind::Warning)
            ShowStatus(QStringLiteral("Жду файл отчёта: в него пишет другая программа…"),
                       TStatusKind::Warning);
        ProcessMessages();
        return !FClosed;
    });
    // What the window shows of the series: each record in the table once
    // the report has it; a report that failed, or a port another program
    // holds, ends the series with its reason.
    class TShown : public TSeriesRun::TListener {
    public:
        TShown(TSeriesForm& Form, const TSeriesRun& Run, const TSetupReport& Report,
               const QString& Path, decltype(WaitFrom) Since)
            : F(Form), FRun(Run), FReport(Report), FPath(Path), FSince(std::move(Since)) {}
        void Recorded(const TSetupRecord& Record, bool Kept) override {
            // The write is over, so the time noted by the wait hook is cleared before the next
            // one.
            FSince->reset();
            // The record is shown even when it was not kept: the detector has been dealt with, and
            // the installer needs its result. The first reason for stopping is not overwritten by
            // later ones.
            F.AddRecord(Record);
            if (!Kept && StopReason.isEmpty()) {
                StopReason = QStringLiteral("Не удалось записать отчёт в файл %1. Серия "
                                            "остановлена: последний датчик в отчёт не попал.")
                                 .arg(FPath);
                StopDetail = QString::fromStdString(FReport.Error());
            }
        }
        void Noticed(const std::string& Notice) override {
            F.AddLog(Notice);
            // Another program (or window) holds the port: the series ends
            // rather than wait for it.
            if (FRun.LastOpenError().Kind == TCOMOpenFailure::Busy && StopReason.isEmpty()) {
                StopReason =
                    QStringLiteral("Не могу открыть порт %1.").arg(QString::fromStdString(F.FPort));
                StopDetail = QString::fromStdString(DescribeOpenFailure(FRun.LastOpenError()));
                // Asks for the stop as the stop button does. The status is left alone here,
                // because RunSeries shows the reason after the run has ended.
                F.FStopAsked = true;
                return;
            }
            F.ShowStatus(QString::fromStdString(Notice), TStatusKind::Warning);
        }
        void Staged(TSeriesSetup::TStage Stage, const std::string& Firmware) override {
            if (Stage == TSeriesSetup::TStage::Waiting) {
                // The stage may be reported repeatedly while waiting; setting the same status
                // again would send a screen reader another name change each time.
                if (F.FStatusKind != TStatusKind::Waiting)
                    F.ShowStatus(F.FRecords.empty() ? QStringLiteral("Подключите датчик")
                                                    : QStringLiteral("Подключите следующий датчик"),
                                 TStatusKind::Waiting);
            } else {
                F.ShowStatus(QStringLiteral("Настраиваю %1…")
                                 .arg(QString::fromStdString(ShortReply(Firmware))),
                             TStatusKind::Working);
            }
        }

        QString StopReason;
        QString StopDetail;

    private:
        TSeriesForm& F;
        const TSeriesRun& FRun;
        const TSetupReport& FReport;
        QString FPath;
        decltype(WaitFrom) FSince;
    } Shown(*this, Series, Report, Path, WaitFrom);
    // Returns when the series is over; button clicks and closing are handled inside it through
    // ProcessMessages.
    Series.Run(Shown);
    QString StopReason = Shown.StopReason;
    QString StopDetail = Shown.StopDetail;
    const bool NoSerialPort = Series.NoSerialPort();
    // Comes before the messages below, so the controls are back when a box is closed, and before
    // the test of FClosed, so FRunning is reset on that path too.
    SetRunning(false);
    // A closed window shows no status and opens no box, which would hold up the end of the
    // program.
    if (FClosed)
        return;
    // A reason the listener has noted goes first; this one covers a port that could not be opened
    // for another cause.
    if (NoSerialPort && StopReason.isEmpty()) {
        StopReason = QStringLiteral("Не могу открыть порт %1.").arg(QString::fromStdString(FPort));
        StopDetail = QString::fromStdString(DescribeOpenFailure(Series.LastOpenError()));
    }
    if (!StopReason.isEmpty()) {
        ShowStatus(QStringLiteral("Серия остановлена: ") + StopReason, TStatusKind::Failed);
        TErrorBox::Show(this, QStringLiteral("Ошибка"), StopReason, StopDetail);
    } else if (FStatusKind != TStatusKind::Done && FStatusKind != TStatusKind::Failed) {
        // Reached only when the line does not hold a detector's result: the last Done or Failed
        // stays readable after the stop.
        ShowStatus(QStringLiteral("Серия остановлена"), TStatusKind::Idle);
    }
}

void TSeriesForm::StopButtonClick() {
    // Only leaves a request; the controls change back in RunSeries after Series.Run has returned.
    if (FRunning)
        FStopAsked = true;
}

// Switches the window between choosing and running. Disabling the port selector also stops its
// list from following the system, so the selection stays put during a series.
void TSeriesForm::SetRunning(bool Running) {
    FRunning = Running;
    for (QWidget* Control :
         std::initializer_list<QWidget*>{PortsComboBox, RefreshPortsButton, LoopGroup, TamperGroup,
                                         ReportEdit, ReportButton, StartButton})
        Control->setEnabled(!Running);
    // Enabled before the focus moves to it below, as a disabled button does not take the focus.
    // The start button has just been disabled, so the focus needs a new place.
    StopButton->setEnabled(Running);
    SavePdfButton->setEnabled(!Running && !FTable.Rows().empty());
    (Running ? StopButton : StartButton)->setFocus(Qt::OtherFocusReason);
}

void TSeriesForm::ShowStatus(const QString& Text, TStatusKind Kind) {
    // Read back by RunSeries, which decides by it whether a new status may replace the one shown.
    FStatusKind = Kind;
    // A run of text longer than a line (a detector's long reply) may break
    // anywhere.
    QString Shown;
    int Run = 0;
    for (const QChar C : Text) {
        // Counts the characters since the last space. An invisible break goes before the 17th and
        // then every eighth: a run of 30 gets one before the 17th and one before the 25th, a run
        // of 16 gets none, so ordinary words stay whole.
        Run = C.isSpace() ? 0 : Run + 1;
        if (Run > 16 && Run % 8 == 1)
            Shown += QChar(0x200B);
        Shown += C;
    }
    StatusLine->setText(Shown);
    const auto [Back, Fore] = StatusColours(Kind);
    QPalette Palette = StatusLine->palette();
    Palette.setColor(QPalette::Window, Back);
    Palette.setColor(QPalette::WindowText, Fore);
    StatusLine->setPalette(Palette);
    // A screen reader hears the line by its name, which follows its text.
    StatusLine->setAccessibleName(Text);
    TellAssistiveTechnology(QAccessible::NameChanged);
}

void TSeriesForm::Announce() {
    // The result is said at once, whatever has the focus.
    TellAssistiveTechnology(QAccessible::Alert);
}

void TSeriesForm::TellAssistiveTechnology(QAccessible::Event Kind) {
    if (AccessibleEventHook)
        AccessibleEventHook(StatusLine, Kind);
    // The event lives on the stack: updateAccessibility uses it during the call and does not take
    // it over.
    QAccessibleEvent Event(StatusLine, Kind);
    QAccessible::updateAccessibility(&Event);
}

bool TSeriesForm::focusNextPrevChild(bool Next) {
    // Tab takes a group of radio buttons as one stop; it lands on the
    // group's chosen button, so that the mode is read out and an arrow key
    // changes it.
    const bool Moved = QWidget::focusNextPrevChild(Next);
    // Looks at where Qt has put the focus. If that is "нормально замкнутый" while "не менять" is
    // chosen, the focus moves on to the latter. In a group with nothing chosen, as the loop at the
    // start, it stays where it landed.
    auto* Radio = qobject_cast<QRadioButton*>(focusWidget());
    if (Radio && !Radio->isChecked() && Radio->parentWidget())
        for (QRadioButton* Other : Radio->parentWidget()->findChildren<QRadioButton*>())
            if (Other->isChecked()) {
                Other->setFocus(Next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                break;
            }
    return Moved;
}

// Called by the series' listener for each detector: adds the record to the tables, shows its row
// and totals, then gives the result on the status line, by sound and to a screen reader.
void TSeriesForm::AddRecord(const TSetupRecord& Record) {
    FRecords.push_back(Record);
    // In the report's form, as the command line's `report` reads it back.
    const bool HadDates = ReportSpansDays(FTable);
    // FTable holds the file's rows and this window's, FSessionTable only the latter; both get the
    // record so that the totals and either kind of PDF stay right.
    FTable.AddRecord(SetupRecordJson(Record, FAsked));
    FSessionTable.AddRecord(SetupRecordJson(Record, FAsked));
    const bool WithDate = ReportSpansDays(FTable);
    // A series past midnight: each time gets its date, so that the two
    // days' detectors are told apart.
    if (WithDate != HadDates)
        for (int Row = 0; Row < Table->rowCount(); ++Row)
            Table->item(Row, TimeColumn)
                ->setText(QString::fromStdString(
                    ReportRowCells(FTable.Rows()[std::size_t(Row)], WithDate)[TimeColumn]));
    // The widget and FTable grow in step, so the new row has the index of the record just added,
    // and ShowRow can use one number for both.
    const int Row = Table->rowCount();
    Table->insertRow(Row);
    ShowRow(Row, WithDate);
    const QStringList Cells = QtStrings(ReportRowCells(FTable.Rows().back(), WithDate));
    const bool Ok = Record.Result == TSetupResult::Ok;
    Table->scrollToBottom();
    ShowTotals();

    const QString Firmware = Cells[2];
    const QString Reason = QString::fromStdString(Record.Reason);
    if (Ok)
        ShowStatus(QStringLiteral("Готово: %1 настроен. Отключите датчик.").arg(Firmware),
                   TStatusKind::Done);
    else if (Record.Result == TSetupResult::Refused)
        ShowStatus(QStringLiteral("Отказано: %1 — %2. Отключите датчик.").arg(Firmware, Reason),
                   TStatusKind::Failed);
    else
        ShowStatus(QStringLiteral("Ошибка: %1 — %2. Отключите датчик.").arg(Firmware, Reason),
                   TStatusKind::Failed);
    TResultSound::Play(Ok ? TResultSound::TKind::Done : TResultSound::TKind::Failed);
    // Comes after ShowStatus, since the alert points at the status line, whose name must already
    // hold the new result.
    Announce();
}

// Writes the PDF from the whole file or from this window's records alone. On failure it returns
// false, with the cause in Reason when that is not null.
bool TSeriesForm::SavePdf(const QString& Path, const TPdfChoice& Choice, QString* Reason) const {
    // The whole file read again: what another program added since is on
    // it as well.
    TReportTable Whole;
    // With no rows known the file is not read, since it may not exist yet; the document is then
    // made from an empty table.
    if (Choice.WholeFile && FEarlier + int(FRecords.size()) > 0) {
        std::string Error;
        if (!ReadReportFile(QDir::fromNativeSeparators(FLoadedPath).toStdString(), Whole, Error)) {
            if (Reason)
                *Reason =
                    QStringLiteral("не удалось прочитать файл отчёта %1: %2")
                        .arg(QDir::toNativeSeparators(FLoadedPath), QString::fromStdString(Error));
            return false;
        }
    }
    const TSeriesPdfHeading Heading{Choice.Site, Choice.Customer, Choice.Installer, FLoadedPath,
                                    QDate::currentDate()};
    return SeriesPdfDocument(Choice.WholeFile ? Whole : FSessionTable, Heading).Write(Path, Reason);
}

bool TSeriesForm::AskPdfChoice(TPdfChoice& Choice) {
    if (HeadingHook)
        return HeadingHook(Choice);
    QDialog Dialog(this);
    Dialog.setWindowTitle(QStringLiteral("Сохранить отчёт"));
    auto* Form = new QFormLayout(&Dialog);
    auto* SiteEdit = new QLineEdit(Choice.Site);
    auto* CustomerEdit = new QLineEdit(Choice.Customer);
    auto* InstallerEdit = new QLineEdit(Choice.Installer);
    Form->addRow(QStringLiteral("Объект:"), SiteEdit);
    Form->addRow(QStringLiteral("Заказчик:"), CustomerEdit);
    Form->addRow(QStringLiteral("Монтажник:"), InstallerEdit);
    // Stays null when the question is not asked; the end of the method takes that as the whole
    // file.
    QRadioButton* Whole = nullptr;
    // Asked only when both kinds of record are there. With 12 earlier and 3 new ones the buttons
    // offer 15 and 3.
    if (FEarlier > 0 && !FRecords.empty()) {
        // Records made before this window: the user says which go in.
        auto* Which = new QGroupBox(QStringLiteral("В отчёт войдут"));
        auto* WhichLayout = new QVBoxLayout(Which);
        Whole = new QRadioButton(
            QStringLiteral("все записи файла отчёта (%1)").arg(FEarlier + int(FRecords.size())));
        auto* Session =
            new QRadioButton(QStringLiteral("только записи этого окна (%1)").arg(FRecords.size()));
        Whole->setChecked(Choice.WholeFile);
        Session->setChecked(!Choice.WholeFile);
        WhichLayout->addWidget(Whole);
        WhichLayout->addWidget(Session);
        Form->addRow(Which);
    }
    auto* Box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    Form->addRow(Box);
    connect(Box, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
    connect(Box, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
    Dialog.resize(460, Dialog.sizeHint().height());
    if (Dialog.exec() != QDialog::Accepted)
        return false;
    // The choice is changed only after the dialog was accepted, so cancelling leaves the caller's
    // values as they were.
    Choice.Site = SiteEdit->text().trimmed();
    Choice.Customer = CustomerEdit->text().trimmed();
    Choice.Installer = InstallerEdit->text().trimmed();
    Choice.WholeFile = Whole == nullptr || Whole->isChecked();
    return true;
}

void TSeriesForm::SavePdfButtonClick() {
    if (FRunning)
        return;
    TQtTexts::Load();
    // The installer's name is remembered for the next time; the site and
    // the customer change from job to job.
    QSettings Settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("detector-setup"),
                       QStringLiteral("detector-setup"));
    TPdfChoice Choice;
    Choice.Installer = Settings.value(QStringLiteral("series/installer")).toString();
    if (!AskPdfChoice(Choice))
        return;
    // Stored once the first dialog is accepted, so the name is remembered even if choosing the
    // file is then cancelled.
    Settings.setValue(QStringLiteral("series/installer"), Choice.Installer);
    QString Folder = DocumentsFolder();
    // The system may name a documents folder that does not exist; the home folder is suggested
    // then.
    if (Folder.isEmpty() || !QDir(Folder).exists())
        Folder = UserHomeFolder();
    // The time, to the minute, keeps several PDFs of one day apart. It is written with a hyphen
    // because Windows allows no colon in a file name.
    const QString Suggested = QDir(Folder).filePath(
        QStringLiteral("detector-setup-report-%1.pdf")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm"))));
    const QString Caption = QStringLiteral("Сохранить отчёт");
    const QString Path =
        SaveFileHook ? SaveFileHook(Caption, Suggested)
                     : QFileDialog::getSaveFileName(this, Caption, Suggested,
                                                    QStringLiteral("Документы PDF (*.pdf)"));
    if (Path.isEmpty())
        return;
    QString Reason;
    if (!SavePdf(Path, Choice, &Reason)) {
        TErrorBox::Show(this, QStringLiteral("Ошибка"),
                        QStringLiteral("Не удалось сохранить отчёт в файл %1.")
                            .arg(QDir::toNativeSeparators(Path)),
                        Reason);
        return;
    }
    TellSaved(Path);
}

void TSeriesForm::TellSaved(const QString& Path) {
    // Made absolute, so the message tells where the file is even when a relative path was given.
    const QString Where = QDir::toNativeSeparators(QFileInfo(Path).absoluteFilePath());
    const QString Text = QStringLiteral("Отчёт сохранён в файл %1").arg(Where);
    // The large line has no room for a path: the box names the file.
    ShowStatus(QStringLiteral("Отчёт сохранён"), TStatusKind::Idle);
    bool Open = false;
    if (SavedHook) {
        Open = SavedHook(Text);
    } else {
        QMessageBox Box(QMessageBox::Information, QStringLiteral("Отчёт сохранён"), Text + '.',
                        QMessageBox::NoButton, this);
        QPushButton* OpenButton = Box.addButton(QStringLiteral("Открыть"), QMessageBox::AcceptRole);
        Box.addButton(QStringLiteral("Закрыть"), QMessageBox::RejectRole);
        Box.setDefaultButton(OpenButton);
        Box.exec();
        // Compares the button itself, so closing the box in any other way, Escape included, does
        // not open the file.
        Open = Box.clickedButton() == OpenButton;
    }
    if (!Open)
        return;
    if (OpenFileHook)
        OpenFileHook(Path);
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(Path)))
        TErrorBox::Show(this, QStringLiteral("Ошибка"),
                        QStringLiteral("Не удалось открыть файл %1: в системе не задана программа "
                                       "для документов PDF.")
                            .arg(Where));
}

void TSeriesForm::AddLog(const std::string& Text) {
    // One text may hold several messages; each becomes an entry with a time stamp of its own.
    for (const std::string& Message : LogMessages(Text))
        Log->AddEntry(QString::fromStdString(GetTimeStamp() + ": " + Message));
    if (Log->count() > 0)
        Log->scrollToBottom();
}

void TSeriesForm::ProcessMessages() {
    // Lets user input through as well, so the stop button and closing the window work while a
    // series is running. Code that calls this must expect FStopAsked and FClosed to have changed
    // on return.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TSeriesForm::closeEvent(QCloseEvent* Event) {
    // The series in progress ends at once: a detector being set is
    // reported with what is known of it, and the port is closed; the
    // program ends when the start button's handler has returned.
    FClosed = true;
    TApplication::MainWindowClosed(this);
    Event->accept();
    // Queued, so that this handler finishes first. The exit only tells the event loop to end: it
    // does not cut off a RunSeries still on the stack, whose local port and report are destroyed
    // in the usual way.
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
