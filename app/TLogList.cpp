#include "app/TLogList.h"

#include "app/TLogItemDelegate.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSaveFile>
#include <QStringList>

namespace {

// The log is written in pieces of about this many bytes.
constexpr qsizetype SaveChunk = 64 * 1024;

// Writes all of `Bytes`. A write cut short (the disk filled up during it) is
// followed by one for the rest, which fails with the system's reason.
bool WriteAll(QIODevice& File, QByteArray Bytes) {
    while (!Bytes.isEmpty()) {
        const qint64 Done = File.write(Bytes);
        if (Done <= 0)
            return false;
        Bytes.remove(0, Done);
    }
    return true;
}

} // namespace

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
    // Written beside the target and renamed over it only once all of it is
    // on the disk, so a full disk never leaves half a log, or an empty file,
    // in place of an older one. Unbuffered, every write is checked here:
    // commit() renames even when the last write out of a buffer failed.
    QSaveFile File(Path);
    bool Written = File.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered);
    QByteArray Chunk;
    for (int I = 0; Written && I < count(); ++I) {
        Chunk += Entry(I).toUtf8();
        Chunk += '\n';
        if (Chunk.size() >= SaveChunk || I + 1 == count()) {
            Written = WriteAll(File, Chunk);
            Chunk.clear();
        }
    }
    if (Written && File.commit())
        return true;
    if (Reason)
        *Reason = File.errorString();
    return false; // the unfinished file goes with `File`
}

bool TLogList::event(QEvent* Event) {
    if (Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->matches(QKeySequence::Copy)) {
        CopySelection();
        return true;
    }
    return QListWidget::event(Event);
}
