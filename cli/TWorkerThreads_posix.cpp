/*
 * Runs workers on POSIX threads with a reduced stack; a handle is made at start and freed by its
 * one join.
 */
#include "cli/TWorkerThreads.h"

#include <algorithm>
#include <new>

#include <limits.h>
#include <pthread.h>

struct TWorkerThreads::TSystemThread {
    pthread_t Id{};
};

namespace {

void* RunWork(void* Work) {
    static_cast<std::function<void()>*>(Work)->operator()();
    return nullptr;
}

} // namespace

TWorkerThreads::TSystemThread* TWorkerThreads::StartSystemThread(std::function<void()>& Work) {
    auto* Thread = new (std::nothrow) TSystemThread;
    pthread_attr_t Attributes;
    // The attributes are initialised only after a successful allocation; deleting a null Thread
    // does nothing.
    if (Thread == nullptr || pthread_attr_init(&Attributes) != 0) {
        delete Thread;
        return nullptr;
    }
    // pthread_attr_setstacksize rejects sizes below PTHREAD_STACK_MIN, so that minimum wins when
    // it exceeds 128 KiB.
    const std::size_t Stack = std::max<std::size_t>(WorkerStackSize, PTHREAD_STACK_MIN);
    const bool Started = pthread_attr_setstacksize(&Attributes, Stack) == 0 &&
                         pthread_create(&Thread->Id, &Attributes, RunWork, &Work) == 0;
    pthread_attr_destroy(&Attributes);
    if (!Started) {
        delete Thread;
        return nullptr;
    }
    return Thread;
}

void TWorkerThreads::JoinSystemThread(TSystemThread* Thread) {
    pthread_join(Thread->Id, nullptr);
    delete Thread;
}
