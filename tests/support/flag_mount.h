// A file system that takes file flags (chattr +a, +i), mounted over a
// folder of the test's own inside this process's own mount namespace: the
// machine's folders are never flagged, and whatever a test leaves there
// goes with the mount.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/temp_dir.h"

namespace vantok::testing {

class FlagTakingMount {
public:
    // Makes folder and mounts on it a tmpfs where this kernel's tmpfs takes
    // FS_APPEND_FL, otherwise an ext4 image kept in a folder of its own.
    explicit FlagTakingMount(const std::filesystem::path& folder);
    FlagTakingMount(const FlagTakingMount&) = delete;
    FlagTakingMount& operator=(const FlagTakingMount&) = delete;
    // Unmounts it.
    ~FlagTakingMount();

    // Empty when mounted; otherwise why nothing could be, for a skip.
    const std::string& whyNot() const noexcept { return whyNot_; }

private:
    std::filesystem::path folder_;
    std::unique_ptr<TempDir> imageDir_;
    bool mounted_ = false;
    std::string whyNot_;
};

// Adds the file flags on to path's and takes off those of off; 0 or the
// errno of the call that failed.
int changeFileFlags(const std::filesystem::path& path, int on, int off);

}  // namespace vantok::testing
