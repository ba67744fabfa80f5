#include "host/linux/piece_risks.h"

#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <optional>
#include <string_view>

namespace vantok::system {

namespace {

// Whether the process may open any file for writing whatever its mode.
bool overridesPermissions() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    return ::syscall(SYS_capget, &header, data) == 0 &&
           (data[0].effective & (1U << CAP_DAC_OVERRIDE)) != 0;
}

// The process's umask, from its "Umask:" line in /proc/self/status.
std::optional<unsigned> readUmask() {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    char buffer[4096];
    const ssize_t length = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (length <= 0) {
        return std::nullopt;
    }
    const std::string_view status(buffer, static_cast<std::size_t>(length));
    constexpr std::string_view kKey = "\nUmask:\t";
    const std::size_t at = status.find(kKey);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const char* digits = status.data() + at + kKey.size();
    unsigned mask = 0;
    const auto [end, error] = std::from_chars(digits, status.data() + status.size(), mask, 8);
    return error == std::errc() && end != digits ? std::optional(mask) : std::nullopt;
}

}  // namespace

bool refusesTruncation(const char* name, const struct statx& status) {
    constexpr std::uint64_t kRefusing = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    if ((status.stx_attributes_mask & kRefusing) == kRefusing) {
        return (status.stx_attributes & kRefusing) != 0;
    }
    // Read-only, so that no watcher of files closed after writing sees it;
    // a file that cannot be opened so has flags nobody can ask for.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    const bool asked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return asked && (static_cast<unsigned>(flags) & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

std::string existingFileRisk(const struct statx& status, bool overlay) {
    // A running program refuses to be written (ETXTBSY), and only asking
    // every process would tell: a file that cannot be run is spared.
    if ((status.stx_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) {
        return "it may be a running program";
    }
    // Opening a file of a lower layer for writing copies it up, apart from
    // its other names, unless the overlay keeps an index of hard links.
    if (overlay && status.stx_nlink > 1) {
        return "an overlay file system may copy it up apart from its other names";
    }
    return {};
}

CreatedFiles createdFiles() {
    CreatedFiles created;
    if (overridesPermissions()) {
        return created;
    }
    const std::optional<unsigned> mask = readUmask();
    if (!mask) {
        created.unknown = "the umask cannot be read: a piece created earlier may be read-only";
        return created;
    }
    created.unwritable = (*mask & S_IWUSR) != 0;
    return created;
}

}  // namespace vantok::system
