// The main window as laid out at design time, in pixels at 96 dpi: its
// client size, the outer widths it takes by mode, and every control with its
// parent, place, size, caption and, for a radio button, the value it stands
// for (its tag). The window builds its controls from this table.
#pragma once

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <type_traits>

struct TLaidOutControl {
    const char* Name;
    const char* Parent;
    int Left;
    int Top;
    int Width;
    int Height;
    const char* Caption = ""; // UTF-8
};

// The window's client size at design time; the width changes with the mode
// when it is shown, to the outer width given.
inline constexpr int DesignClientWidth = 619;
inline constexpr int DesignClientHeight = 292;
inline constexpr int AdminOuterWidth = 625;
inline constexpr int NormalOuterWidth = 390;
// The margins of the aligned groups, and the height of a log item.
inline constexpr int AlignMargin = 3;
inline constexpr int LogItemHeight = 13;

// In the order they are created: a parent before what it holds.
inline constexpr TLaidOutControl MainFormControls[] = {
    {"GroupBox1", "MainForm", 3, 3, 172, 98, "Подключение"},
    {"Label2", "GroupBox1", 16, 32, 29, 13, "Порт:"},
    {"PortsComboBox", "GroupBox1", 51, 29, 86, 21},
    {"RefreshPortsSpeedBut", "GroupBox1", 143, 28, 23, 22},
    {"ConnectButton", "GroupBox1", 16, 56, 150, 25, "Подключить"},
    {"SettingsGroupBox", "MainForm", 181, 3, 435, 98, "Настройка"},
    {"Panel1", "SettingsGroupBox", 8, 16, 177, 73},
    {"LoopLabel", "Panel1", 24, 3, 81, 13, "Внешний шлейф"},
    {"SCRadio", "Panel1", 24, 22, 15, 17, ""},
    {"Label1", "Panel1", 45, 23, 112, 13, "нормально замкнутый"},
    {"NotSCRadio", "Panel1", 24, 45, 14, 17, ""},
    {"Label3", "Panel1", 45, 46, 124, 13, "нормально разомкнутый"},
    {"Label4", "SettingsGroupBox", 224, 19, 36, 13, "Тампер"},
    {"TamperSC", "SettingsGroupBox", 224, 38, 17, 17, ""},
    {"Label5", "SettingsGroupBox", 242, 39, 112, 13, "нормально замкнутый"},
    {"TamperNotSc", "SettingsGroupBox", 224, 61, 17, 17, ""},
    {"Label6", "SettingsGroupBox", 242, 62, 124, 13, "нормально разомкнутый"},
    {"GroupBox3", "MainForm", 3, 107, 613, 182, "Обмен данными"},
    {"Log", "GroupBox3", 2, 15, 609, 165},
};

// The control `Name` of the table.
constexpr const TLaidOutControl& LaidOut(std::string_view Name) {
    for (const TLaidOutControl& Control : MainFormControls)
        if (Name == Control.Name)
            return Control;
    throw std::invalid_argument("no such control laid out");
}

// Creates the control `Name` of the table, a `TControl`, in its parent (the
// window, or a control created before it): named, placed, sized, with its
// caption and tag. A label is never narrower than laid out, and wider when
// the font in use needs it for its caption. `Arguments` follow the parent
// in the control's constructor.
template <class TControl, class... TArguments>
TControl* BuildLaidOut(QWidget& Window, const char* Name, const TArguments&... Arguments) {
    const TLaidOutControl& Place = LaidOut(Name);
    const QString ParentName = QString::fromLatin1(Place.Parent);
    QWidget* Parent =
        Window.objectName() == ParentName ? &Window : Window.findChild<QWidget*>(ParentName);
    auto* Control = new TControl(Parent, Arguments...);
    Control->setObjectName(QString::fromLatin1(Place.Name));
    const QString Caption = QString::fromUtf8(Place.Caption);
    int Width = Place.Width;
    if constexpr (std::is_base_of_v<QGroupBox, TControl>) {
        Control->setTitle(Caption);
    } else if constexpr (std::is_base_of_v<QLabel, TControl>) {
        Control->setText(Caption);
        Control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Width = std::max(Width, QFontMetrics(Control->font()).horizontalAdvance(Caption));
    } else if constexpr (std::is_base_of_v<QPushButton, TControl>) {
        Control->setText(Caption);
    }
    Control->setGeometry(Place.Left, Place.Top, Width, Place.Height);
    return Control;
}
