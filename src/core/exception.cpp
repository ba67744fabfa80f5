// Every text of the error family, and the functions that raise them.
#include "core/exception.h"

#include <utility>

#include "core/display_name.h"
#include "core/file_services.h"
#include "core/offset_table.h"
#include "core/piece_name.h"
#include "core/utf8.h"

namespace vantok {

namespace {

// Module "vantok" and tag 28 give "ArrayBoundsError vantok(28)".
std::string boundsErrorText(const std::string& module, std::uint32_t tag) {
    return "ArrayBoundsError " + module + "(" + std::to_string(tag) + ")";
}

}  // namespace

// The base class is initialized before the members, so the text is built from module before
// module_ moves it away.
ArrayBoundsError::ArrayBoundsError(std::string module, std::uint32_t tag)
    : Error(boundsErrorText(module, tag)), module_(std::move(module)), tag_(tag) {}

void raiseBoundsError(std::uint32_t tag) { throw ArrayBoundsError("vantok", tag); }

// The exception carries the position findInvalidUtf8 gives, not the name.
void requireWellFormedName(std::string_view name) {
    const std::size_t bad = findInvalidUtf8(name);
    if (bad != kWellFormed) {
        throw UtfException(bad);
    }
}

namespace {

// Raises FileException "NAME: REASON".
[[noreturn]] void raiseFileReason(std::string_view name, std::string reason, std::uint32_t code) {
    // The name stands unescaped at the very front of the text: displayFileError looks for it there
    // to escape the name and leave the reason as it is. The text copies reason before the throw
    // moves it into the exception, which also keeps name and reason apart.
    std::string text(name);
    text += ": ";
    text += reason;
    throw FileException(std::move(text), code, std::string(name), std::move(reason));
}

}  // namespace

void raiseFileError(Host& host, std::string_view name, std::uint32_t code) {
    raiseFileReason(name, host.systemErrorText(code), code);
}

void raiseUnflushedFolder(Host& host, std::string_view path, std::uint32_t code) {
    raiseFileReason(
        path, "rebuilt, but its folder could not be flushed to disk: " + host.systemErrorText(code),
        code);
}

void raiseFlaggedFolder(std::string_view path, bool immutable, std::uint32_t code) {
    raiseFileReason(path,
                    immutable ? "its folder is immutable (no file in it may be added, renamed or "
                                "removed)"
                              : "its folder is append-only (no file in it may be renamed or "
                                "removed)",
                    code);
}

// Joins two failures in one error. With code 0 the reason starts "rebuilt, but the temporary file"
// and the error carries removal; otherwise it starts with the system's text for code and a
// semicolon, and code, the earlier failure, is the one carried.
void raiseTemporaryLeft(Host& host, std::string_view path, std::uint32_t code,
                        std::string_view temporary, std::uint32_t removal) {
    std::string reason = code == 0 ? "rebuilt, but" : host.systemErrorText(code) + ";";
    reason += " the temporary file ";
    reason += temporary;
    reason += " beside it could not be removed: ";
    reason += host.systemErrorText(removal);
    raiseFileReason(path, std::move(reason), code != 0 ? code : removal);
}

void raiseNotRegular(std::string_view name, FileKind kind, std::uint32_t code) {
    // In the order of FileKind.
    constexpr std::string_view kKinds[] = {
        "a special file",  // kRegular: never refused
        "a directory",        "a FIFO",         "a socket",
        "a character device", "a block device", "a symbolic link to nothing",
        "a special file",  // kOther
    };
    std::string reason = "not a regular file (";
    // The kind's value is used as the index without a check, so a kind added to FileKind needs its
    // entry at the same place in kKinds, or this reads the wrong text or past the end.
    reason += kKinds[static_cast<std::size_t>(kind)];
    reason += ")";
    raiseFileReason(name, std::move(reason), code);
}

void raiseChangedWhileRead(std::string_view name) {
    // Code 0, because no system call failed: the change was found by comparing.
    raiseFileReason(name, "file changed as we read it", 0);
}

void raiseOpenError(std::string_view name, std::uint32_t code) {
    std::string text = "Cannot open or create file '";
    text += name;
    text += "'";
    throw OpenException(std::move(text), code);
}

void raiseUnwritableStream() { throw WriteException("unable to write to stream"); }

void raiseClosedStream() { throw WriteException("Stream is not writeable"); }

// The piece's name is formed from base as extractPieces forms it, then escaped, so that a line
// feed in base cannot split the message.
void raiseShortTable(const std::string& base, std::size_t size) {
    throw Error("piece 0 (" + displayName(pieceName(base, 0)) + ") holds " + std::to_string(size) +
                " bytes, fewer than the " + std::to_string(kOffsetTableSize) +
                " of the offset table");
}

void raiseTooLarge() {
    throw Error("the pieces hold more than the " + std::to_string(kLargestOffset) +
                " bytes that 16-bit offsets reach");
}

// The refused operand goes through displayName, which turns each invalid byte into an escape: a
// byte FF is shown as \xff, and the message itself stays valid UTF-8.
void requireUtf8Operand(const std::string& operand) {
    if (findInvalidUtf8(operand) != kWellFormed) {
        throw Error(displayName(operand) + ": not a valid UTF-8 name");
    }
}

void raiseTerminalOutput() {
    throw Error("standard output is a terminal; a container is not written to it");
}

// Only the message has the escaped name; the exception is also given output unchanged.
void raiseOutputExists(const std::string& output, std::uint32_t code) {
    throw OutputExistsError(displayName(output) + " already exists (--force replaces it)", output,
                            code);
}

// This is a plain Exception without a platform code, so failureCode gives 0 for it.
void raiseConversionError(std::string_view systemText) {
    std::string text = "Couldn't convert string: ";
    text += systemText;
    throw Exception(std::move(text));
}

}  // namespace vantok
