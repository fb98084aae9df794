#pragma once

#include <fcntl.h>

namespace engine {

// Keeps a descriptor out of the processes this one starts (the encoder, a file manager): a child holding a
// listener's socket would keep it open after we close it, and one holding the listening socket its port.
inline void closeOnExec(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFD);
    if (flags >= 0)
        ::fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC);
}

}  // namespace engine
