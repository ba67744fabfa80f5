// The folder a row sets up and the files a run leaves (harness.h).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "hostile/harness.h"
#include "support/file_kinds.h"
#include "support/files.h"
#include "support/flag_mount.h"
#include "support/pieces.h"

namespace vantok::testing::hostile {

namespace fs = std::filesystem;

namespace {

// The container vantok-join builds from pieces: the pieces in order, the
// table of their ends over the first 48 bytes, and a zero byte after an
// empty last piece.
std::string joinedFrom(const std::vector<std::string>& parts) {
    // Needs at least 24 parts whose bytes come to 48 or more together, since the table is written
    // by index over the start of the result. Each end is kept in two bytes, so it has to stay
    // below 65536.
    std::string bytes;
    std::array<std::size_t, 24> ends{};
    for (std::size_t k = 0; k < 24; ++k) {
        bytes += parts[k];
        ends[k] = bytes.size();
    }
    if (parts[23].empty()) {
        // Added after the ends were taken, so the last end in the table is one less than the
        // container's size.
        bytes += '\0';
    }
    for (std::size_t k = 0; k < 24; ++k) {
        // Low byte first: an end of 300 is 0x012C and is stored as 0x2C, 0x01. Whatever the first
        // parts held in these 48 bytes is overwritten, so their own table bytes do not matter.
        bytes[2 * k] = static_cast<char>(ends[k] & 0xFFU);
        bytes[2 * k + 1] = static_cast<char>(ends[k] >> 8U);
    }
    return bytes;
}

// What the steps of the row being run leave to undo at its end.
std::vector<std::function<void()>>& undoList() {
    // Made on first use and shared by the steps that register an undo and by undoSteps, which
    // empties it.
    static std::vector<std::function<void()>> list;
    return list;
}

std::vector<std::string> slicesOf(const std::string& container) {
    std::vector<std::string> parts;
    for (std::size_t k = 0; k < 24; ++k) {
        parts.push_back(slice(container, k));
    }
    return parts;
}

}  // namespace

// This builder and the ones below do nothing to the disk when called. The lambda copies its
// arguments, so the step can run after the caller's strings are gone, on whatever folder it is
// then given.
Step file(const std::string& name, const std::string& bytes) {
    return [=](const fs::path& dir) { writeFile(dir / name, bytes); };
}
Step folder(const std::string& name) {
    return [=](const fs::path& dir) { fs::create_directories(dir / name); };
}
Step filledFolder(const std::string& name) {
    return [=](const fs::path& dir) { makeFilledFolder(dir / name); };
}
Step fifo(const std::string& name) {
    return [=](const fs::path& dir) { makeFifo(dir / name); };
}
// A child process does the writing, because opening a fifo for writing blocks until someone opens
// it to read; in this process the step would hang before the row's command could start.
Step fifoWrittenOnce(const std::string& name, const std::string& bytes) {
    return [=](const fs::path& dir) {
        // Built before the fork, so that the child has no memory to allocate.
        const std::string path = (dir / name).string();
        makeFifo(path);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0) << "fork: " << std::strerror(errno);
        if (pid == 0) {
            // Only what is safe after a fork: the open waits for a reader.
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            std::size_t done = 0;
            // A write may take only part of the bytes, so the loop goes on from done. A failed
            // open skips it, and a failed write ends it with done short of the full size.
            while (fd >= 0 && done < bytes.size()) {
                const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) {
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
            ::_exit(done == bytes.size() ? 0 : 1);
        }
        // If no reader ever came, the child is still blocked in open and has to be killed. If it
        // has finished, it stays a zombie until waitpid, so its pid cannot yet belong to another
        // process.
        undoList().emplace_back([pid] {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        });
    };
}
// Growing an empty file writes no data, so a huge size costs next to no disk space where the file
// system supports holes.
Step sparseFile(const std::string& name, std::uintmax_t size) {
    return [=](const fs::path& dir) {
        writeFile(dir / name, "");
        fs::resize_file(dir / name, size);
    };
}
Step device(const std::string& name, unsigned minor) {
    return [=](const fs::path& dir) { makeDevice(dir / name, minor); };
}
Step socketFile(const std::string& name) {
    return [=](const fs::path& dir) { makeSocket(dir / name); };
}
// The target is handed on as it stands, not joined to dir, unlike the existing name in hardLink.
Step link(const std::string& name, const std::string& target) {
    return [=](const fs::path& dir) { makeLink(dir / name, target); };
}
Step hardLink(const std::string& name, const std::string& existing) {
    return [=](const fs::path& dir) { makeHardLink(dir / name, dir / existing); };
}
// fs::remove does not descend: a folder with something in it throws, while a name that is not
// there is no error.
Step removed(const std::string& name) {
    return [=](const fs::path& dir) { fs::remove(dir / name); };
}
Step mode(const std::string& name, mode_t bits) {
    return [=](const fs::path& dir) { setMode(dir / name, bits); };
}
Step owner(const std::string& name, uid_t user) {
    return [=](const fs::path& dir) { setOwner(dir / name, user); };
}
// The skip returns from the lambda before an undo is registered, so only flags that were really
// set are cleared later. The undo clears the whole mask, including a flag the file may have had
// before.
Step flagged(const std::string& name, int flags) {
    return [=](const fs::path& dir) {
        const fs::path path = dir / name;
        if (const int error = changeFileFlags(path, flags, 0)) {
            GTEST_SKIP() << "this file system takes no file flags (" << std::strerror(error) << ")";
        }
        undoList().emplace_back([path, flags] { changeFileFlags(path, 0, flags); });
    };
}
Step flagTakingFileSystem(const std::string& name) {
    return [=](const fs::path& dir) {
        // Shared ownership because std::function needs a callable that can be copied. The undo
        // entry keeps the mount alive after this step returns, and its reset drops the last
        // reference.
        auto mount = std::make_shared<FlagTakingMount>(dir / name);
        if (!mount->whyNot().empty()) {
            GTEST_SKIP() << "no file system that takes file flags: " << mount->whyNot();
        }
        undoList().emplace_back([mount]() mutable { mount.reset(); });
    };
}
Step running(const std::string& name) {
    return [=](const fs::path& dir) {
        std::string program = (dir / name).string();
        fs::copy_file("/bin/sleep", program);
        setMode(program, 0755);
        // A process whose undo is never run still ends by itself after a minute.
        std::string seconds = "60";
        // posix_spawn takes pointers to writable characters and a null at the end, hence the
        // non-const strings.
        char* argv[] = {program.data(), seconds.data(), nullptr};
        pid_t pid = 0;
        // posix_spawn returns once the program has been loaded, and so
        // holds its file against writing.
        ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
        undoList().emplace_back([pid] {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        });
    };
}
// Undoes in reverse order, so flags set inside a mount are cleared before the mount goes. An undo
// must not register another: pop_back would then remove the new entry instead of the one just run.
void undoSteps() {
    std::vector<std::function<void()>>& list = undoList();
    while (!list.empty()) {
        list.back()();
        list.pop_back();
    }
}
Step pieces(const std::string& base, const std::string& container) {
    return [=](const fs::path& dir) { writeCutPieces(dir, base, container); };
}

// The original waits under another name, such as p.003.aside for p.003, while the step puts its
// replacement in place. The second function brings it back.
Race swappedWhenOpened(const std::string& name, const Step& with) {
    const std::string aside = name + ".aside";
    return {name,
            [=](const fs::path& dir) {
                fs::rename(dir / name, dir / aside);
                with(dir);
            },
            [=](const fs::path& dir) {
                // Without the aside file the swap did not happen, and removing name would destroy
                // the original. The replacement may be a folder with contents, hence remove_all
                // before the rename.
                if (fs::exists(dir / aside)) {
                    fs::remove_all(dir / name);
                    fs::rename(dir / aside, dir / name);
                }
            }};
}

// last is not included: 0 and 3 give pieces 0, 1 and 2, and equal bounds give an empty list.
std::vector<Change> piecesOf(const std::string& base, const std::string& container,
                             std::size_t first, std::size_t last) {
    std::vector<Change> changes;
    for (std::size_t k = first; k < last; ++k) {
        changes.push_back({base + suffix(k), slice(container, k)});
    }
    return changes;
}
std::vector<Change> becomes(const std::string& name, const std::string& bytes) {
    return {{name, bytes}};
}
// Keeps the groups in the order given and merges nothing, so a name in two groups appears twice.
Files changed(std::initializer_list<std::vector<Change>> groups) {
    Files files;
    for (const std::vector<Change>& group : groups) {
        files.changes.insert(files.changes.end(), group.begin(), group.end());
    }
    return files;
}
// Rebuilds the container rather than patching it, so the table follows the new length: if piece 5
// grows by 4 bytes, ends 5 to 23 each rise by 4 and ends 0 to 4 stay. k must be below 24.
std::string joinedWithPiece(std::size_t k, const std::string& bytes) {
    std::vector<std::string> parts = slicesOf(kSound);
    parts[k] = bytes;
    return joinedFrom(parts);
}

}  // namespace vantok::testing::hostile
