/*
 * Redirects a descriptor to a file, or changes the current directory, and undoes it in the
 * destructor. Both affect the whole process, and text sees only what has reached the descriptor,
 * not what is still buffered.
 */
#include "support/captured_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace vantok::testing {

CapturedStream::CapturedStream(int fd) : fd_(fd), saved_(::dup(fd)) {
    const int file = ::open((dir_ / "stream").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (saved_ < 0 || file < 0 || ::dup2(file, fd_) < 0) {
        throw std::system_error(errno, std::generic_category(), "capture");
    }
    ::close(file);
}

CapturedStream::~CapturedStream() {
    ::dup2(saved_, fd_);
    ::close(saved_);
}

std::string CapturedStream::text() const { return readFile(dir_ / "stream").value_or(""); }

CurrentDirectory::CurrentDirectory(const std::filesystem::path& path)
    : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
}

CurrentDirectory::~CurrentDirectory() {
    // Taking an error code keeps this destructor from throwing.
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
}

}  // namespace vantok::testing
