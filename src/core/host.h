// The system the tool runs on, as one runtime interface: its files and its
// console streams. Every operation of the core that touches the system goes
// to the Host it was handed: the system's own (host/system_host.h) in the
// commands, one that keeps everything in memory (host/memory_host.h) in the
// browser, the fuzz targets and the in-process tests. The core keeps no
// host of its own and no state between calls.
//
// Names are byte strings read as UTF-8. Every operation that takes a name
// checks it first and raises UtfException "4invalid UTF-8 sequence" before
// the file system is touched. No operation returns an error code: failures
// are raised as the error kinds of core/exception.h, and their msg is what
// the run prints.
//
// A host is used by one thread at a time; two threads use two hosts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/fileio/file_services.h"

namespace vantok {

// The console streams: the bytes a line feed becomes on the host's text
// streams, whether standard output is a terminal, and writes that never
// raise and say whether every byte went out. A Console (core/console.h)
// writes its lines to them.
class ConsoleStreams {
public:
    ConsoleStreams() = default;
    ConsoleStreams(const ConsoleStreams&) = delete;
    ConsoleStreams& operator=(const ConsoleStreams&) = delete;
    virtual ~ConsoleStreams() = default;

    virtual std::string_view lineEnd() const noexcept = 0;
    virtual bool standardOutputIsTerminal() noexcept = 0;
    virtual bool writeStandardOutput(std::string_view bytes) noexcept = 0;
    virtual bool writeStandardError(std::string_view bytes) noexcept = 0;
};

class Host : public ContainerSource, public ConsoleStreams {
public:

    // The cut's reading (ContainerSource): querySize is the size recorded
    // for the entry the name finds. readWhole is the named file's first
    // bytes: as many as the opened file reports, but no more than limit,
    // read in one allocation of exactly that count; a file that ends before
    // the count raises FileException "NAME: No data available" (the host's
    // text for ENODATA). The handle is closed on every path.

    // Opens the named file for writing, created or truncated; kNoHandle
    // when it cannot (createOutput raises OpenException then). Only a
    // regular file takes a piece: whatever else the name finds is left as
    // it was.
    virtual FileHandle openOutput(const std::string& name) = 0;
    // One write; the number of bytes it took, 0 on failure.
    virtual std::uint32_t writeBlock(FileHandle handle, const std::byte* data,
                                     std::uint32_t count) noexcept = 0;
    // Closes the handle; the result is not examined.
    virtual void closeHandle(FileHandle handle) noexcept = 0;

    // Reads the named regular file (or the regular file a symbolic link
    // names) from its start into buffer, to its end or until buffer is
    // full, whatever size the file reports; returns the count read.
    // Anything but a regular file is refused before a byte is read:
    // FileException "NAME: not a regular file (a FIFO)" and so on. Never
    // waits for a writer.
    virtual std::size_t readRegularFile(const std::string& name, std::span<std::byte> buffer) = 0;

    // The named file's bytes, to its end, whatever it is (a FIFO or a pipe
    // from a process substitution is read as it comes); "-" is standard
    // input. FileException "NAME: SYSTEM TEXT" when it cannot be opened or
    // read. For a list of names given to a command, of any size.
    virtual std::string readToEnd(const std::string& name) = 0;

    // Where writeFileSafely must put a file meant for name (OutputTarget).
    // Raises FileException "NAME: not a regular file (...)" when name is a
    // directory, a device, a FIFO, a socket or a dangling symbolic link.
    virtual OutputTarget checkOutput(const std::string& name) = 0;

    // Makes path a file holding exactly bytes, or leaves everything as it
    // was: the bytes go to a new file in path's folder, which is put on the
    // disk and then given the name path; the folder is put on the disk
    // after it. The new file is unnamed where the host allows it, so that
    // nothing is left behind even when the process is killed; otherwise it
    // has a short name of its own (temporaryFileName), removed on every
    // failure and, where the process asked for it, on an interrupting
    // signal. Unless mayReplace, an existing path is never replaced, not
    // even one that appears meanwhile, except on a file system without hard
    // links or an atomic no-replace rename, where it is checked just before
    // the rename. Any failure removes the new file and raises FileException
    // for path; a failure of the folder's flush alone raises
    // raiseUnflushedFolder's.
    virtual void writeFileSafely(const std::string& path, std::span<const std::byte> bytes,
                                 bool mayReplace) = 0;

    // A new lookup of which file names stand for, for one run (FileLookup).
    virtual std::unique_ptr<FileLookup> startLookup() = 0;

    // The platform's description of an error code, as UTF-8, without a
    // trailing line break; empty when the platform has none.
    virtual std::string systemErrorText(std::uint32_t code) = 0;

};

// Creates the named file on host, or truncates it to length zero, open for
// writing. Raises OpenException "Cannot open or create file 'NAME'".
File createOutput(Host& host, const std::string& name);

}  // namespace vantok
