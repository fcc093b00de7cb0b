// Runs a piece of a test in a child process of its own (POSIX), for what
// must not touch the test program itself: a signal's disposition, a
// resource limit, its standard descriptors.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

// Runs `Work` in a child and returns its exit status: what `Work` returned,
// or -1 when the child did not exit by itself.
template <typename TWork> int InChild(TWork Work) {
    const pid_t Child = fork();
    if (Child == 0) {
        _exit(Work());
    }
    int Status = 0;
    if (Child < 0 || waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status)) {
        return -1;
    }
    return WEXITSTATUS(Status);
}
