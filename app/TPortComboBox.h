// The port selector: the closed box shows the selected port's name, the open
// list each port's name with its description beside it (TPortItemDelegate),
// wide enough for the widest.
#pragma once

#include <QComboBox>

class TPortComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    // The list is made ready as it opens (every way of opening it comes
    // here): Qt makes a selector's list only when it is first asked for, and
    // making it with the window cost the start-up more than the rest of the
    // selector.
    void showPopup() override;
};
