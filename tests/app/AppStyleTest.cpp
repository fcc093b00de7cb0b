// The window's style draws the group frames itself and looks as Fusion does.
#include "app/TAppStyle.h"
#include "tests/app/TFormFixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QStyleFactory>

#include <cstdlib>
#include <memory>

namespace {

// Renders the group at its current size under the given style. The group does not take ownership
// of the style and keeps it set afterwards, so the style must outlive that use.
QImage Rendered(QGroupBox& Group, QStyle* Style) {
    Group.setStyle(Style);
    QImage Image(Group.size(), QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels; the fill gives both pictures the same ground wherever
    // nothing is painted.
    Image.fill(Group.palette().color(QPalette::Window));
    Group.render(&Image);
    return Image;
}

TEST(AppStyle, groupFramesLookAsFusionDraws) {
    ASSERT_NE(dynamic_cast<TAppStyle*>(QApplication::style()), nullptr)
        << "the tests run with Fusion, so the window's style is in place";
    // Declared outside the loop so that it outlives each group it is set on.
    const std::unique_ptr<QStyle> Fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const struct {
        QString Title;
        QSize Size;
    } Cases[] = {{"Подключение", {172, 98}}, {"", {60, 40}}, {"Обмен данными", {613, 182}}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Title.toStdString());
        QGroupBox Group(C.Title);
        Group.resize(C.Size);
        const QImage Ours = Rendered(Group, QApplication::style());
        const QImage Theirs = Rendered(Group, Fusion.get());
        int Worst = 0;
        for (int Y = 0; Y < Ours.height(); ++Y)
            for (int X = 0; X < Ours.width(); ++X) {
                const QRgb A = Ours.pixel(X, Y);
                const QRgb B = Theirs.pixel(X, Y);
                // Keeps the largest difference in a single channel, alpha left out: (200, 200,
                // 200) against (201, 198, 200) gives 2, which passes, while 3 at one pixel fails.
                Worst = std::max({Worst, std::abs(qRed(A) - qRed(B)),
                                  std::abs(qGreen(A) - qGreen(B)), std::abs(qBlue(A) - qBlue(B))});
            }
        EXPECT_LE(Worst, 2);
    }
}

} // namespace
