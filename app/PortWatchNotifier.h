// A port watch's handle (TPortWatch::Handle) on the window's event loop: a
// socket notifier on the POSIX descriptor, an event notifier on the Windows
// event. Each backend is in its own file.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

// `OnSignal` runs on the event loop each time the handle tells of a change;
// the notifier is owned by `Parent`.
QObject* MakePortWatchNotifier(std::intptr_t Handle, QObject* Parent,
                               std::function<void()> OnSignal);
