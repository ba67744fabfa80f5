// The functions that raise the error family's members (vantok/vantok.h
// defines the family) with their texts; exception.cpp holds every text. A
// failure is raised as one of these values where it is found. The library
// catches them in one place, each file's containment in the cut and the
// dry run; a command's own containment (vantok-list's list file,
// vantok-join) and the process's last-resort report (commands/tool.h) are
// the callers'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vantok/vantok.h"

namespace vantok {

// The bounds check sites. Each number identifies one check and never
// depends on the input.
enum BoundsCheck : std::uint32_t {
    kCheckArgumentList = 7,  // the argument list holds the program name
    kCheckBaseName = 20,     // the argument, which names the pieces, is not empty
    kCheckTableEntry = 23,   // both bytes of a table entry lie inside the data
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

// Raises FileException "NAME: not a regular file (a KIND)".
[[noreturn]] void raiseNotRegular(std::string_view name, FileKind kind);

// Raises OpenException "Cannot open or create file 'NAME'".
[[noreturn]] void raiseOpenError(std::string_view name);

// Raises Exception "Couldn't convert string: " and systemText, the text of
// the conversion's own failure: a host makes it at one depth more, and
// leaves it empty past kConversionDepth, so that a conversion that keeps
// failing cannot recurse without bound.
[[noreturn]] void raiseConversionError(std::string_view systemText);

}  // namespace vantok
