// Draws the exchange log's items as usual, each a fixed height high.
#pragma once

#include <QStyledItemDelegate>

class TLogItemDelegate : public QStyledItemDelegate {
public:
    TLogItemDelegate(int ItemHeight, QObject* Parent)
        : QStyledItemDelegate(Parent), FItemHeight(ItemHeight) {}

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        QSize Size = QStyledItemDelegate::sizeHint(Option, Index);
        Size.setHeight(FItemHeight);
        return Size;
    }

private:
    int FItemHeight;
};
