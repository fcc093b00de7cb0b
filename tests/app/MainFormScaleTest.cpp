// The window on a scaled screen (Qt's scale factor: 150 %, 200 %): every
// text fits its control, the log's rows hold their text, and the refresh
// glyph is drawn at the screen's own pixel size. The suite runs at 100 %
// and again with QT_SCALE_FACTOR set (see CMakeLists.txt).
#include "app/TAppImages.h"
#include "tests/app/TFormFixture.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>

namespace {

using MainFormScale = TFormFixture;

int TextWidth(const QWidget* Control, const QString& Text) {
    return QFontMetrics(Control->font()).horizontalAdvance(Text);
}

TEST_F(MainFormScale, everyTextFitsItsControl) {
    // Administrator mode, so the tamper labels are shown too; the longest
    // device name a selector commonly shows.
    TMainForm& F = Open({AdminArgument(), "--port=/dev/ttyUSB10"});
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        EXPECT_DOUBLE_EQ(F.devicePixelRatio(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    }
    SCOPED_TRACE("device pixel ratio " + std::to_string(F.devicePixelRatio()));

    // Each label holds its text and ends before what follows it.
    const struct {
        const QLabel* Label;
        int Limit; // the right edge it must not pass, in its parent
    } Labels[] = {
        {F.Label2, F.PortsComboBox->x()},        {F.LoopLabel, F.Panel1->width()},
        {F.Label1, F.Panel1->width()},           {F.Label3, F.Panel1->width()},
        {F.Label4, F.SettingsGroupBox->width()}, {F.Label5, F.SettingsGroupBox->width()},
        {F.Label6, F.SettingsGroupBox->width()},
    };
    for (const auto& C : Labels) {
        SCOPED_TRACE(C.Label->text().toStdString());
        EXPECT_LE(TextWidth(C.Label, C.Label->text()), C.Label->width());
        EXPECT_LE(C.Label->x() + C.Label->width(), C.Limit);
        EXPECT_LE(QFontMetrics(C.Label->font()).height(), C.Label->height());
    }

    // Both captions of the connect button within its face.
    QStyleOptionButton Button;
    Button.initFrom(F.ConnectButton);
    const int Face = F.ConnectButton->style()
                         ->subElementRect(QStyle::SE_PushButtonContents, &Button, F.ConnectButton)
                         .width();
    for (const QString& Caption : {QStringLiteral("Подключить"), QStringLiteral("Отключить")})
        EXPECT_LE(TextWidth(F.ConnectButton, Caption), Face) << Caption.toStdString();

    // The selected name within the selector's text field.
    ASSERT_EQ(F.PortsComboBox->currentText(), QStringLiteral("ttyUSB10"));
    QStyleOptionComboBox Combo;
    Combo.initFrom(F.PortsComboBox);
    const QRect Field = F.PortsComboBox->style()->subControlRect(
        QStyle::CC_ComboBox, &Combo, QStyle::SC_ComboBoxEditField, F.PortsComboBox);
    EXPECT_LE(TextWidth(F.PortsComboBox, F.PortsComboBox->currentText()), Field.width());

    // The groups' titles within their frames.
    for (const QGroupBox* Group : {F.GroupBox1, F.SettingsGroupBox, F.GroupBox3})
        EXPECT_LT(TextWidth(Group, Group->title()), Group->width()) << Group->title().toStdString();
}

TEST_F(MainFormScale, logRowsHoldTheirTextAndGlyphIsSharp) {
    TMainForm& F = Open();
    F.AddLog("2026 Ёу,рщ TQH3.001.007\r\nOK\r\n");
    const QRect Row = F.Log->visualItemRect(F.Log->item(0));
    EXPECT_EQ(Row.height(), 13);
    EXPECT_LE(QFontMetrics(F.Log->font()).height(), Row.height());

    // The glyph at the window's ratio is drawn at that many pixels, not a
    // 16-pixel picture scaled up.
    const qreal Ratio = F.devicePixelRatio();
    const QPixmap Glyph = F.RefreshPortsSpeedBut->icon().pixmap(QSize(16, 16), Ratio);
    const QImage Expected = DrawRefresh(Ratio);
    ASSERT_EQ(Glyph.size(), Expected.size());
    const QImage Shown = Glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    int Differing = 0;
    for (int Y = 0; Y < Expected.height(); ++Y)
        for (int X = 0; X < Expected.width(); ++X) {
            const bool Blue = Expected.pixel(X, Y) != qRgb(255, 255, 255);
            const QRgb Pixel = Shown.pixel(X, Y);
            if (Blue ? Pixel != Expected.pixel(X, Y) : qAlpha(Pixel) != 0)
                ++Differing;
        }
    EXPECT_EQ(Differing, 0);
}

} // namespace
