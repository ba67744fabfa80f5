// What creating or truncating a piece file may meet beyond its kind and
// its permission bits, asked of Linux without a side effect: a file's
// flags, a program running from it, an overlay's copy-up, and what the
// process's umask makes of the files it creates.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace vantok::system {

// Whether the regular file's flags refuse an open with O_TRUNC, even to
// root: it is append-only or immutable. status is its statx; where the file
// system's statx does not tell these flags, the file is opened read-only
// and asked.
bool refusesTruncation(const char* name, const struct statx& status);

// Why truncating the existing regular file may fail, or split it from the
// names it shares, although nothing that can be asked says so; empty when
// nothing. overlay: it lies on an overlay file system.
std::string existingFileRisk(const struct statx& status, bool overlay);

// How the files that this process creates come out.
struct CreatedFiles {
    // A file created with mode 0666 could not be opened for writing again
    // by this process: its umask takes the owner's write bit, and it may not
    // override permissions.
    bool unwritable = false;
    // Why that is not known, where it is not.
    std::string unknown;
};

// Asked of the process: its capabilities, and its umask only where they
// matter, read from /proc/self/status, since umask(2) would change it.
CreatedFiles createdFiles();

}  // namespace vantok::system
