// Built into the test programs under ThreadSanitizer only.
//
// Qt's QProcess starts a program with clone(CLONE_VM | CLONE_VFORK): until it execs, the child runs on the
// parent's memory, where ThreadSanitizer keeps its clocks, and the sanitizer's hooks in the child garble them.
// The parent then reports races on data that is properly handed over (a value made, then passed under a mutex).
// Here such a start becomes a plain fork, which the sanitizer follows; the child still runs Qt's start function,
// and the parent gets the pid and, when asked, a pidfd, as clone would have given them.
#include <dlfcn.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdarg>

#ifndef CLONE_PIDFD
#define CLONE_PIDFD 0x00001000
#endif

extern "C" int clone(int (*start)(void*), void* stack, int flags, void* arg, ...) {
    va_list rest;
    va_start(rest, arg);
    auto* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    auto* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    constexpr int kVfork = CLONE_VM | CLONE_VFORK;
    if ((flags & kVfork) != kVfork || (flags & CSIGNAL) != SIGCHLD ||
        (flags & ~(kVfork | CLONE_PIDFD | CSIGNAL)) != 0) {
        using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
        static const auto real = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
        return real(start, stack, flags, arg, parentTid, tls, childTid);
    }
    const pid_t pid = fork();
    if (pid == 0)
        _exit(start(arg));
    if (pid < 0 || (flags & CLONE_PIDFD) == 0)
        return pid;
    const auto pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    *parentTid = pidfd;
    return pid;
}
