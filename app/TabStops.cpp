#include "app/TabStops.h"

#include <QRadioButton>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// Where the focus goes on a stop: a control itself, a pair on its chosen
// button or else its first enabled one; null when there is none.
QWidget* Landing(const TTabStop& Stop) {
    if (!Stop.Partner)
        return Stop.Control;
    if (Stop.Partner->isChecked() && Stop.Partner->isEnabled())
        return Stop.Partner;
    return Stop.Control->isEnabled()   ? Stop.Control
           : Stop.Partner->isEnabled() ? Stop.Partner
                                       : nullptr;
}

} // namespace

QWidget* NextTabStop(const QWidget& Window, std::initializer_list<TTabStop> Stops,
                     const QWidget* Current, bool Next) {
    std::vector<QWidget*> Landings;
    for (const TTabStop& Stop : Stops) {
        QWidget* On = Landing(Stop);
        if (On && On->isEnabled() && On->isVisibleTo(&Window))
            Landings.push_back(On);
        if (Stop.Partner && (Current == Stop.Control || Current == Stop.Partner))
            Current = On;
    }
    const auto At = std::find(Landings.begin(), Landings.end(), Current);
    if (At == Landings.end())
        return nullptr;
    const std::ptrdiff_t Count = static_cast<std::ptrdiff_t>(Landings.size());
    const std::ptrdiff_t Index = ((At - Landings.begin()) + (Next ? 1 : Count - 1)) % Count;
    return Landings[static_cast<std::size_t>(Index)];
}
