/*
 * Readies the drop-down list at each opening: the delegate is installed once, then the view's
 * minimum width is measured afresh from the current items, never below the box's own width.
 */
#include "TPortComboBox.h"

#include "TPortItemDelegate.h"

#include <QAbstractItemView>
#include <QFontMetrics>

#include <algorithm>

void TPortComboBox::showPopup() {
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
