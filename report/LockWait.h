// How an append waits for another program's append to end, the same on every
// platform: the platform's file says how to try the lock once.
#pragma once

#include <functional>

// One try of a lock that is not waited for.
enum class TLockTry {
    Locked,
    Busy,   // another holds it
    Failed, // errno says why
};

// How long an append waits for another program's append to end.
inline constexpr int LockWaitLimitMs = 5000;

// Tries `TryLock` every few milliseconds until it locks, for LockWaitLimitMs
// at most, and asks `KeepWaiting` (when given) between two tries. False with
// errno EWOULDBLOCK when the time ran out, EINTR when KeepWaiting said to
// stop, or the try's own errno when it failed.
bool WaitForLock(const std::function<TLockTry()>& TryLock,
                 const std::function<bool()>& KeepWaiting);
