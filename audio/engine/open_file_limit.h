#pragma once

namespace engine {

// Raises the process's soft limit of open files to its hard limit: every listener holds a descriptor, and the
// usual soft limit of 1024 is far below what the server can serve. Called once at start, before any thread.
void raiseOpenFileLimit();

}  // namespace engine
