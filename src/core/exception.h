// The functions that raise the error family's members (vantok/vantok.h
// defines the family) with their texts; exception.cpp holds every text. A
// failure is raised as one of these values where it is found. The library
// catches them where a file's handling ends: each file's containment in
// the cut (library/cut_run.cpp) and in the dry run (library/listing.cpp).
// Two places catch only to raise again or to answer for a name: the join
// shows a failing name escaped (library/join.cpp), and the Windows lookup
// takes a name its calls cannot convert as finding no file
// (host/win32/identity.cpp). The rest are the commands': vantok-list's list
// file (library/listing_from.cpp), vantok-join's report, and the process's
// last-resort report (commands/tool.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vantok/vantok.h"

namespace vantok {

// The bounds check sites. Each number identifies one check and never
// depends on the input.
enum BoundsCheck : std::uint32_t {
    kCheckArgumentList = 7,      // the argument list holds the program name
    kCheckBaseName = 20,         // the argument, which names the pieces, is not empty
    kCheckTableEntry = 23,       // both bytes of a table entry lie inside the data
    kCheckPieceInsideData = 28,  // the piece lies inside the data (pieceLiesInside)
};

// Raises ArrayBoundsError for module "vantok" and tag.
[[noreturn]] void raiseBoundsError(std::uint32_t tag);

// Raises UtfException unless name is well-formed UTF-8.
void requireWellFormedName(std::string_view name);

// Raises FileException for name and code: "NAME: SYSTEM TEXT", the text as
// host gives it.
[[noreturn]] void raiseFileError(Host& host, std::string_view name, std::uint32_t code);

// Raises FileException "PATH: rebuilt, but its folder could not be flushed
// to disk: SYSTEM TEXT": path holds the new file, but its new name may not
// survive a crash.
[[noreturn]] void raiseUnflushedFolder(Host& host, std::string_view path, std::uint32_t code);

// Raises FileException "PATH: its folder is append-only (no file in it may
// be renamed or removed)", or when immutable "PATH: its folder is immutable
// (no file in it may be added, renamed or removed)": the folder's file
// flags forbid putting a new file at path; code is the error that the
// rename or the removal would have met.
[[noreturn]] void raiseFlaggedFolder(std::string_view path, bool immutable, std::uint32_t code);

// Raises FileException for path when its temporary file, temporary in
// path's folder, could not be removed (removal: why): "PATH: SYSTEM TEXT;
// the temporary file TEMPORARY beside it could not be removed: SYSTEM
// TEXT", the first text code's; where code is 0 (path was written), "PATH:
// rebuilt, but the temporary file ...".
[[noreturn]] void raiseTemporaryLeft(Host& host, std::string_view path, std::uint32_t code,
                                     std::string_view temporary, std::uint32_t removal);

// Raises FileException "NAME: not a regular file (a KIND)", with code the
// platform's nearest error code for the kind, 0 where it has none.
[[noreturn]] void raiseNotRegular(std::string_view name, FileKind kind, std::uint32_t code);

// Raises FileException "NAME: file changed as we read it": a piece's stamp
// (size, change time) once all pieces were read was not the one it had
// when it was opened.
[[noreturn]] void raiseChangedWhileRead(std::string_view name);

// Raises OpenException "Cannot open or create file 'NAME'", with the
// platform's code for why (0: none).
[[noreturn]] void raiseOpenError(std::string_view name, std::uint32_t code);

// Raises WriteException "unable to write to stream": the platform wrote
// nothing of a piece while bytes remained.
[[noreturn]] void raiseUnwritableStream();

// Raises WriteException "Stream is not writeable": a write to a closed File.
[[noreturn]] void raiseClosedStream();

// The join's refusals, each an Error.

// Piece 0, BASE's first piece file, is shorter than the offset table.
[[noreturn]] void raiseShortTable(const std::string& base, std::size_t size);

// The pieces hold more than 16-bit offsets reach.
[[noreturn]] void raiseTooLarge();

// Raises unless operand is well-formed UTF-8, before any file is looked at.
void requireUtf8Operand(const std::string& operand);

// OUTPUT "-" is a terminal.
[[noreturn]] void raiseTerminalOutput();

// OUTPUT exists and may not be replaced: OutputExistsError, with code the
// platform's code for an existing file. The hosts raise it, where they
// find the file.
[[noreturn]] void raiseOutputExists(const std::string& output, std::uint32_t code);

// Raises Exception "Couldn't convert string: " and systemText, the text of
// the conversion's own failure: a host makes it at one depth more, and
// leaves it empty past kConversionDepth, so that a conversion that keeps
// failing cannot recurse without bound.
[[noreturn]] void raiseConversionError(std::string_view systemText);

}  // namespace vantok
