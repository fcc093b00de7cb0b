/*
 * Polls a caller's single lock attempt until it succeeds, fails or runs out of time, leaving in
 * errno why the wait was given up.
 */
#include "report/LockWait.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

constexpr auto LockPollStep = std::chrono::milliseconds(5);

} // namespace

bool WaitForLock(const std::function<TLockTry()>& TryLock,
                 const std::function<bool()>& KeepWaiting) {
    const auto Deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(LockWaitLimitMs);
    for (;;) {
        switch (TryLock()) {
        case TLockTry::Locked:
            return true;
        case TLockTry::Failed:
            return false;
        case TLockTry::Busy:
            break;
        }
        // Looked at only after a busy try, so a free lock is taken however late the thread wakes.
        if (std::chrono::steady_clock::now() >= Deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        if (KeepWaiting && !KeepWaiting()) {
            errno = EINTR;
            return false;
        }
        std::this_thread::sleep_for(LockPollStep);
    }
}
