// The exchange log's list: an item an entry, each a fixed height high. A
// very long entry is shown cut short and kept whole for copying and saving.
// Its context menu copies the selected entries (Ctrl+C too) and selects
// them all; the window adds the item that saves them to a file.
#pragma once

#include <QListWidget>
#include <QString>

class TLogList : public QListWidget {
public:
    // Longest entry shown whole, in characters.
    static constexpr int ShownLength = 2000;

    TLogList(QWidget* Parent, int ItemHeight);

    void AddEntry(const QString& Entry);
    // The whole text of an entry.
    QString Entry(int Index) const;
    // The selected entries, in list order, one a line, to the clipboard.
    void CopySelection() const;
    // Every entry, one a line, to a UTF-8 text file at `Path`; false with the
    // system's reason when not all of it could be written, and then an older
    // file at `Path` is kept as it was and no new one is left.
    bool Save(const QString& Path, QString* Reason = nullptr) const;

protected:
    // Copy (Ctrl+C) takes every selected entry, not only the current one.
    bool event(QEvent* Event) override;
};
