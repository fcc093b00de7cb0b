#include "TLogList.h"

#include "TLogItemDelegate.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSaveFile>
#include <QStringList>

TLogList::TLogList(QWidget* Parent, int ItemHeight) : QListWidget(Parent) {
    setItemDelegate(new TLogItemDelegate(ItemHeight, this));
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* CopyAction = new QAction(QStringLiteral("Копировать"), this);
    CopyAction->setShortcut(QKeySequence::Copy);
    CopyAction->setShortcutContext(Qt::WidgetShortcut);
    connect(CopyAction, &QAction::triggered, this, [this] { CopySelection(); });
    addAction(CopyAction);
    auto* SelectAllAction = new QAction(QStringLiteral("Выделить всё"), this);
    SelectAllAction->setShortcut(QKeySequence::SelectAll);
    SelectAllAction->setShortcutContext(Qt::WidgetShortcut);
    connect(SelectAllAction, &QAction::triggered, this, &QListWidget::selectAll);
    addAction(SelectAllAction);
}

void TLogList::AddEntry(const QString& Entry) {
    // Drawing a line of a megabyte (a detector flooding the wire) takes a
    // second at every repaint: such an entry is shown cut short, and copying
    // it still gives the whole entry.
    if (Entry.size() <= ShownLength) {
        addItem(Entry);
        return;
    }
    auto* Item =
        new QListWidgetItem(Entry.left(ShownLength) +
                            QStringLiteral("… (ещё %1 знаков)").arg(Entry.size() - ShownLength));
    Item->setData(Qt::UserRole, Entry);
    addItem(Item);
}

QString TLogList::Entry(int Index) const {
    const QListWidgetItem* Item = item(Index);
    const QVariant Whole = Item->data(Qt::UserRole);
    return Whole.isValid() ? Whole.toString() : Item->text();
}

void TLogList::CopySelection() const {
    QStringList Lines;
    for (int I = 0; I < count(); ++I)
        if (item(I)->isSelected())
            Lines << Entry(I);
    if (!Lines.isEmpty())
        QGuiApplication::clipboard()->setText(Lines.join(u'\n'));
}

bool TLogList::Save(const QString& Path, QString* Reason) const {
    // Written beside the target and renamed over it when complete, so a full
    // disk never leaves half a log in place of an older one.
    QSaveFile File(Path);
    if (File.open(QIODevice::WriteOnly | QIODevice::Text)) {
        for (int I = 0; I < count(); ++I) {
            File.write(Entry(I).toUtf8());
            File.write("\n");
        }
        if (File.commit())
            return true;
    }
    if (Reason)
        *Reason = File.errorString();
    return false;
}

bool TLogList::event(QEvent* Event) {
    if (Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->matches(QKeySequence::Copy)) {
        CopySelection();
        return true;
    }
    return QListWidget::event(Event);
}
