// The start of every command's process, and only of a command's: what is
// set here holds for the whole process. Each system host implements the
// start-up (host/linux/process.cpp, host/win32/process.cpp); the memory set
// aside for errors is the same on every system (commands/memory_for_errors.cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vantok/vantok.h"

namespace vantok {

// Readies the process: its handling of broken pipes and of signals, and
// memory set aside for the report of its exhaustion. A start-up that
// cannot have even that memory writes "Out of memory" and ends the process
// with status 1.
void prepareProcess();

// The process's host: the system's own, which removes a temporary file
// that a signal interrupts. Start-up's own exhaustion ends the process as
// prepareProcess says.
std::unique_ptr<Host> makeProcessHost();

// Builds the argument list, entry 0 being the program's name, each entry
// UTF-8 where the host hands over characters rather than bytes; argc and
// argv are main's own, and a host that splits its command line itself
// does not use them. From then on a failed allocation raises
// std::bad_alloc (raiseOutOfMemory).
std::vector<std::string> processArguments(int argc, char** argv);

// The process's allocation handler: hands back the memory that
// keepMemoryForErrors set aside, so that reporting the exhaustion has
// what it needs when nothing else can be had, and raises std::bad_alloc.
[[noreturn]] void raiseOutOfMemory();

// Sets a little memory aside for raiseOutOfMemory, unless it already is.
// Returns false when even that cannot be had.
bool keepMemoryForErrors() noexcept;

}  // namespace vantok
