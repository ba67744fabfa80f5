// A host that keeps files and console output in memory, for the fuzz
// targets and in-process tests: the commands' logic runs unchanged on top
// of it. reset() makes it the host in use.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vantok::memory {

// Makes the in-memory host the one in use, and forgets every file, every
// open handle and all console output.
void reset();

void putFile(const std::string& name, const std::string& bytes);

// A file whose size query answers reportedSize, as if it changed between
// the size query and the read.
void putFile(const std::string& name, const std::string& bytes, std::uint64_t reportedSize);

const std::map<std::string, std::string>& files();

// How many output files are open now.
std::size_t openOutputs();

// What reached standard output and standard error.
const std::string& standardOutput();
const std::string& standardError();

}  // namespace vantok::memory
