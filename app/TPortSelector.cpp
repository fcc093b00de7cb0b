#include "app/TPortSelector.h"

#include "app/PortWatchNotifier.h"
#include "app/TPortItemDelegate.h"
#include "serial/COMPortList.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QTimer>

#include <algorithm>
#include <functional>

TPortSelector::TSystemPorts TPortSelector::SystemPortsHook;

namespace {

// After the first notice of a change the list is read once the system has
// had time to finish it (a device's node and its entry in the device tree
// do not come and go at the same instant), and once more a little later
// for whatever was still under way.
constexpr int SettleMs = 250;
constexpr int RecheckMs = 1000;

} // namespace

TPortSelector::TPortSelector(QWidget* Parent) : QComboBox(Parent) {
    setEditable(false);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int Index) {
        if (!FSelecting)
            FChosen = Index < 0 ? QString() : itemData(Index).toString();
        DescribeSelected();
    });
}

TPortSelector::~TPortSelector() {
    // The notifier goes before the watch whose handle it waits on.
    delete FNotifier;
}

void TPortSelector::SetNamedPorts(std::vector<std::string> Paths) {
    FNamedPorts = std::move(Paths);
}

std::vector<std::string> TPortSelector::ListedPaths() const {
    std::vector<std::string> SystemPorts;
    if (SystemPortsHook.List)
        SystemPorts = SystemPortsHook.List();
    else
        GetCOMPortList(SystemPorts);
    // The ports named on the command line first; a port named twice is
    // listed once, however it was written (/dev/ttyUSB0, ttyUSB0).
    std::vector<std::string> Paths;
    for (const auto List : {std::cref(FNamedPorts), std::cref(SystemPorts)})
        for (const std::string& Path : List.get())
            if (std::none_of(Paths.begin(), Paths.end(), [&Path](const std::string& Listed) {
                    return ShownName(Listed) == ShownName(Path);
                }))
                Paths.push_back(Path);
    return Paths;
}

void TPortSelector::Refresh() {
    // Emptied first: a list that cannot be read leaves nothing to choose.
    FSelecting = true;
    clear();
    FSelecting = false;
    FChosen.clear();
    FPending = false;
    // Watched before it is read: an adapter plugged in meanwhile is not
    // missed.
    StartFollowing();
    const std::vector<std::string> Paths = ListedPaths();
    Fill(Paths, DescribeCOMPorts(Paths), QString());
}

void TPortSelector::Follow() {
    if (!isEnabled()) {
        FPending = true;
        return;
    }
    FPending = false;
    std::vector<std::string> Paths;
    std::vector<TPortDescription> Descriptions;
    try {
        Paths = ListedPaths();
        Descriptions = DescribeCOMPorts(Paths);
    } catch (...) {
        // Nobody asked: the list stays as it is, and the refresh button
        // reports the error.
        return;
    }
    auto Listed = [this](const std::string& Path) {
        return findData(QString::fromStdString(Path)) >= 0;
    };
    bool Same = Paths.size() == static_cast<std::size_t>(count());
    for (std::size_t I = 0; Same && I < Paths.size(); ++I) {
        const int Index = static_cast<int>(I);
        Same = itemData(Index).toString().toStdString() == Paths[I] &&
               itemData(Index, TPortItemDelegate::DescriptionRole).toString().toStdString() ==
                   Descriptions[I].Text;
    }
    if (Same)
        return;

    QString Selected;
    if (!FChosen.isEmpty() &&
        std::find(Paths.begin(), Paths.end(), FChosen.toStdString()) != Paths.end()) {
        Selected = FChosen;
    } else {
        const auto Appeared = std::find_if_not(Paths.begin(), Paths.end(), Listed);
        if (Appeared != Paths.end())
            Selected = QString::fromStdString(*Appeared);
        else if (currentIndex() >= 0)
            Selected = itemData(currentIndex()).toString();
    }
    Fill(Paths, Descriptions, Selected);
}

void TPortSelector::AddPorts(const std::vector<std::string>& Paths,
                             const std::vector<TPortDescription>& Descriptions) {
    FSelecting = true;
    for (std::size_t I = 0; I < Paths.size(); ++I) {
        const QString Name = QString::fromStdString(ShownName(Paths[I]));
        const QString Path = QString::fromStdString(Paths[I]);
        const QString Description = QString::fromStdString(Descriptions[I].Text);
        const int Index = count();
        addItem(Name, Path);
        setItemData(Index, Description, TPortItemDelegate::DescriptionRole);
        setItemData(Index, TPortItemDelegate::ListText(Path, Description), Qt::ToolTipRole);
    }
    if (count() > 0)
        setCurrentIndex(0);
    FSelecting = false;
    DescribeSelected();
}

void TPortSelector::Fill(const std::vector<std::string>& Paths,
                         const std::vector<TPortDescription>& Descriptions,
                         const QString& Selected) {
    // The user's choice stays what it was: only the items change.
    const QString Chosen = FChosen;
    FSelecting = true;
    clear();
    AddPorts(Paths, Descriptions);
    FSelecting = true;
    const int Index = Selected.isEmpty() ? -1 : findData(Selected);
    if (Index >= 0)
        setCurrentIndex(Index);
    FSelecting = false;
    FChosen = Chosen;
    DescribeSelected();
}

void TPortSelector::StartFollowing() {
    if (FWatch)
        return;
    FWatch = std::make_unique<TPortWatch>(SystemPortsHook.WatchFolder);
    if (!FWatch->Watching())
        return;
    FSettle = new QTimer(this);
    FSettle->setSingleShot(true);
    FSettle->setInterval(SettleMs);
    connect(FSettle, &QTimer::timeout, this, [this] { Follow(); });
    FRecheck = new QTimer(this);
    FRecheck->setSingleShot(true);
    FRecheck->setInterval(RecheckMs);
    connect(FRecheck, &QTimer::timeout, this, [this] { Follow(); });
    FNotifier = MakePortWatchNotifier(FWatch->Handle(), this, [this] { Notified(); });
}

void TPortSelector::Notified() {
    if (!FWatch->TakeChanges())
        return;
    // A burst of changes is read once it has settled; a steady stream
    // still every SettleMs.
    if (!FSettle->isActive())
        FSettle->start();
    FRecheck->start();
}

void TPortSelector::changeEvent(QEvent* Event) {
    QComboBox::changeEvent(Event);
    if (Event->type() != QEvent::EnabledChange)
        return;
    // Disabled for a connection: the port it opens is the user's choice.
    if (!isEnabled() && currentIndex() >= 0)
        FChosen = itemData(currentIndex()).toString();
    // What changed while the list stood still shows once it is enabled
    // again, after the handler that enabled it.
    if (isEnabled() && FPending && FSettle)
        FSettle->start(0);
}

void TPortSelector::showPopup() {
    if (dynamic_cast<TPortItemDelegate*>(itemDelegate()) == nullptr)
        setItemDelegate(new TPortItemDelegate(this));
    int Widest = 0;
    for (int I = 0; I < count(); ++I)
        Widest = std::max(
            Widest, fontMetrics().horizontalAdvance(TPortItemDelegate::ListText(
                        itemText(I), itemData(I, TPortItemDelegate::DescriptionRole).toString())));
    view()->setMinimumWidth(std::max(width(), Widest + 24));
    QComboBox::showPopup();
}

std::string TPortSelector::ShownName(const std::string& Path) {
    const std::string Dev = "/dev/";
    if (Path.size() > Dev.size() && Path.compare(0, Dev.size(), Dev) == 0 &&
        Path.find('/', Dev.size()) == std::string::npos)
        return Path.substr(Dev.size());
    return Path;
}

void TPortSelector::DescribeSelected() {
    const int Index = currentIndex();
    const QString Tip = Index < 0 ? QString() : itemData(Index, Qt::ToolTipRole).toString();
    setToolTip(Tip);
    setAccessibleDescription(Tip);
}
