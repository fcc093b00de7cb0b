#include "app/TPortSelector.h"

#include "app/TPortItemDelegate.h"

#include <QAbstractItemView>
#include <QFontMetrics>

#include <algorithm>

TPortSelector::TPortSelector(QWidget* Parent) : QComboBox(Parent) {
    setEditable(false);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { DescribeSelected(); });
}

void TPortSelector::AddPorts(const std::vector<std::string>& Paths,
                             const std::vector<TPortDescription>& Descriptions) {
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
    DescribeSelected();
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
