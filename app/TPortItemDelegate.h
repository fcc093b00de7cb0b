// Draws the port selector's open list: each port's name with its
// description beside it. The item's own text, which the closed selector
// shows and which is opened, stays the name.
#pragma once

#include <QStyledItemDelegate>

class TPortItemDelegate : public QStyledItemDelegate {
public:
    // The role the items keep their description in.
    static constexpr int DescriptionRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    // "name — description", or the name alone when there is none.
    static QString ListText(const QString& Name, const QString& Description) {
        return Description.isEmpty() ? Name : Name + QStringLiteral(" — ") + Description;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override {
        QStyledItemDelegate::initStyleOption(Option, Index);
        Option->text = ListText(Option->text, Index.data(DescriptionRole).toString());
    }
};
