// The system's own host, for every operating system: made by
// makeSystemHost, with the system's calls behind it (each system's
// system_host-*.h declares its class).
#pragma once

#include <memory>

#include "core/host.h"

namespace vantok::system {

// Told of writeFileSafely's temporary file while it has a name, so that a
// process can remove it when a signal ends the process. Each call is made
// by the thread that writes the file. folder is the open folder (a POSIX
// descriptor), name the file's name in it.
class TemporaryFileWatch {
public:
    // A temporary name may come to exist from now on.
    virtual void startWatching() noexcept = 0;
    virtual void named(int folder, const char* name) noexcept = 0;
    // The name has been removed or renamed away.
    virtual void unnamed() noexcept = 0;
    virtual void stopWatching() noexcept = 0;

protected:
    TemporaryFileWatch() = default;
    ~TemporaryFileWatch() = default;
};

// A new host on the system's own files and standard streams. watch, when
// given, is told of every temporary file; a command's process gives the
// one that removes it on SIGINT, SIGTERM and SIGHUP. Hosts share nothing:
// each thread may make its own.
std::unique_ptr<Host> makeSystemHost(TemporaryFileWatch* watch = nullptr);

}  // namespace vantok::system
