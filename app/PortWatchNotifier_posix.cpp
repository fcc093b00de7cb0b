/*
 * Turns readability of the descriptor into calls of the callback; `Parent` both owns the notifier
 * and serves as the connection's context.
 */
#include "app/PortWatchNotifier.h"

#include <QSocketNotifier>

QObject* MakePortWatchNotifier(std::intptr_t Handle, QObject* Parent,
                               std::function<void()> OnSignal) {
    auto* Notifier =
        new QSocketNotifier(static_cast<qintptr>(Handle), QSocketNotifier::Read, Parent);
    QObject::connect(Notifier, &QSocketNotifier::activated, Parent,
                     [OnSignal = std::move(OnSignal)] { OnSignal(); });
    return Notifier;
}
