#include "cli/TWorkerThreads.h"

#include <algorithm>
#include <new>

#include <limits.h>
#include <pthread.h>

struct TWorkerThreads::TThread {
    pthread_t Id{};
    std::function<void()> Work;
};

namespace {

void* RunWork(void* Thread) {
    static_cast<std::function<void()>*>(Thread)->operator()();
    return nullptr;
}

} // namespace

TWorkerThreads::TWorkerThreads() = default;

TWorkerThreads::~TWorkerThreads() {
    JoinAll();
}

bool TWorkerThreads::Start(std::function<void()> Work) {
    std::unique_ptr<TThread> Thread;
    try {
        // Room for the thread's entry first: once it runs, keeping it must
        // not fail.
        if (FThreads.size() == FThreads.capacity()) {
            FThreads.reserve(std::max<std::size_t>(16, FThreads.size() * 2));
        }
        Thread = std::make_unique<TThread>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    Thread->Work = std::move(Work);
    pthread_attr_t Attributes;
    if (pthread_attr_init(&Attributes) != 0) {
        return false;
    }
    const std::size_t Stack = std::max<std::size_t>(WorkerStackSize, PTHREAD_STACK_MIN);
    const bool Started = pthread_attr_setstacksize(&Attributes, Stack) == 0 &&
                         pthread_create(&Thread->Id, &Attributes, RunWork, &Thread->Work) == 0;
    pthread_attr_destroy(&Attributes);
    if (Started) {
        FThreads.push_back(std::move(Thread));
    }
    return Started;
}

void TWorkerThreads::JoinAll() {
    for (const std::unique_ptr<TThread>& Thread : FThreads) {
        pthread_join(Thread->Id, nullptr);
    }
    FThreads.clear();
}
