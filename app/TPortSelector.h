// The port selector. A device directly under /dev shows by its own name
// (ttyUSB0), which opening accepts as it is: the selector is too narrow for
// /dev/ttyUSB and a digit. Its open list adds what each port is; its tip and
// its description for screen readers give the selected port's path and what
// it is.
#pragma once

#include "serial/PortDescription.h"

#include <QComboBox>

#include <string>
#include <vector>

class TPortSelector : public QComboBox {
public:
    explicit TPortSelector(QWidget* Parent);

    // Adds the ports at `Paths`, each with its description, and selects the
    // first.
    void AddPorts(const std::vector<std::string>& Paths,
                  const std::vector<TPortDescription>& Descriptions);

    // The name shown, and opened, for the port at `Path`: a device directly
    // under /dev by its own name, any other path whole.
    static std::string ShownName(const std::string& Path);

    // The open list is made ready as it opens (every way of opening it comes
    // here): its delegate, which draws each port's description, and a width
    // for the widest. Qt makes a selector's list only when it is first asked
    // for, and making it with the window cost the start-up more than the
    // rest of the selector.
    void showPopup() override;

private:
    void DescribeSelected();
};
