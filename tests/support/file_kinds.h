// Each kind of file the commands may meet where they expect a regular one,
// made at a path inside the test's folder: the machine's own device nodes
// and folders are never touched. What only root may do (a device node, a
// file given to another user) throws NeedsRoot (support/privileges.h) when
// it is refused.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace vantok::testing {

// A folder with enough entries that its size is past 48 bytes on every
// file system, so that vantok opens it rather than finding it too short.
void makeFilledFolder(const std::filesystem::path& path);
void makeFifo(const std::filesystem::path& path);
// A character device node of the kind of /dev/null (1:3) or /dev/zero (1:5).
void makeDevice(const std::filesystem::path& path, unsigned minor);
// A unix socket bound at path; the socket is closed, its file stays.
void makeSocket(const std::filesystem::path& path);
void makeLink(const std::filesystem::path& path, const std::string& target);
void makeHardLink(const std::filesystem::path& path, const std::filesystem::path& existing);
void setMode(const std::filesystem::path& path, mode_t mode);
void setOwner(const std::filesystem::path& path, uid_t user);

}  // namespace vantok::testing
