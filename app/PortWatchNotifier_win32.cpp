/*
 * Calls the callback from the event loop when the Windows event is signalled; the connection ends
 * with `Parent`, which owns the notifier.
 */
#include "app/PortWatchNotifier.h"

#include <QWinEventNotifier>

#include <windows.h>

QObject* MakePortWatchNotifier(std::intptr_t Handle, QObject* Parent,
                               std::function<void()> OnSignal) {
    auto* Notifier = new QWinEventNotifier(reinterpret_cast<HANDLE>(Handle), Parent);
    QObject::connect(Notifier, &QWinEventNotifier::activated, Parent,
                     [OnSignal = std::move(OnSignal)] { OnSignal(); });
    return Notifier;
}
