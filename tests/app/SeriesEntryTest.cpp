// The main window leads to the series window without a control of its own:
// a shortcut and the window's context menu open the program again with
// --series and the main window's arguments.
#include "tests/app/TFormFixture.h"

#include <QAction>
#include <QKeySequence>

namespace {

using SeriesEntry = TFormFixture;

TEST_F(SeriesEntry, shortcutAndContextMenuOpenTheSeriesWithTheSameArguments) {
    std::vector<QStringList> Opened;
    TMainForm::OpenSeriesHook = [&](const QStringList& Arguments) { Opened.push_back(Arguments); };
    TMainForm& F = Open({QStringLiteral("QURVO"), QStringLiteral("--port=/dev/ttyUSB3")});

    EXPECT_EQ(F.contextMenuPolicy(), Qt::ActionsContextMenu);
    QAction* Series = nullptr;
    for (QAction* Action : F.actions())
        if (Action->text() == QStringLiteral("Настройка серии датчиков…"))
            Series = Action;
    ASSERT_NE(Series, nullptr);
    EXPECT_EQ(Series->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    Series->trigger();
    TMainForm::OpenSeriesHook = nullptr;

    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0], (QStringList{QStringLiteral("--series"), QStringLiteral("QURVO"),
                                      QStringLiteral("--port=/dev/ttyUSB3")}));
    EXPECT_TRUE(Boxes.empty());
}

} // namespace
