// For the start-up benchmark: once the window has been painted for the
// first time, prints how long that was after the launcher's start mark
// (DS_BENCH_T0_NS, CLOCK_MONOTONIC nanoseconds) and ends the event loop.
// The moment is also the call of DsBenchShown(), so that an instruction
// count can end there:
//   valgrind --tool=callgrind --dump-before=DsBenchShown PROGRAM
// writes the counts from the start to the shown window in the first dump.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

// Marks the moment the window is shown (see above); does nothing.
extern "C" __attribute__((noinline)) inline void DsBenchShown() {
    asm volatile("");
}

class TShownProbe : public QObject {
public:
    explicit TShownProbe(QWidget& Window) { Window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint && !FSeen) {
            FSeen = true;
            // Runs after this paint has been drawn and flushed.
            QTimer::singleShot(0, [] {
                DsBenchShown();
                timespec Now{};
                clock_gettime(CLOCK_MONOTONIC, &Now);
                const char* Mark = std::getenv("DS_BENCH_T0_NS");
                const long long Start = Mark != nullptr ? std::atoll(Mark) : 0;
                const long long Ns = Now.tv_sec * 1000000000LL + Now.tv_nsec;
                std::printf("shown_ns=%lld\n", Start > 0 ? Ns - Start : -1);
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    bool FSeen = false;
};
