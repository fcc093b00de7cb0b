// The window's font: Tahoma when the system has it (on Linux Wine's copy
// too), and then the labels measure what the layout gives them.
#include "tests/app/TFormFixture.h"
#include "tests/support/TestPlatform.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>

namespace {

using MainFormFont = TFormFixture;

TEST_F(MainFormFont, labelsMeasureTheirLaidOutWidthInTahoma) {
    if (UnderWine())
        GTEST_SKIP() << "Wine's Tahoma through Wine's font rendering runs up to 12 pixels wider "
                        "than Windows' own: the layout's widths cannot be checked here";
    const TMainForm& F = Open({AdminArgument()}); // wide: the tamper labels show too
    if (QFontInfo(F.font()).family() != QStringLiteral("Tahoma"))
        GTEST_SKIP() << "no Tahoma here (Linux: the fonts-wine package); the window uses "
                     << QFontInfo(F.font()).family().toStdString();
    const struct {
        const QLabel* Label;
        int Width;
    } Cases[] = {
        {F.Label2, 29}, {F.LoopLabel, 81}, {F.Label1, 112}, {F.Label3, 124},
        {F.Label4, 36}, {F.Label5, 112},   {F.Label6, 124},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label->text().toStdString());
        // Wine's Tahoma is a close likeness: its Cyrillic runs up to 3 pixels
        // wider or narrower than the layout's.
        const int Text = QFontMetrics(C.Label->font()).horizontalAdvance(C.Label->text());
        EXPECT_NEAR(Text, C.Width, 3);
        EXPECT_EQ(C.Label->width(), std::max(Text, C.Width));
        EXPECT_LE(C.Label->geometry().right(), C.Label->parentWidget()->width());
    }
}

} // namespace
