// A host that keeps files and console output in memory: the browser's
// host, which holds the files a page hands over, and the one the fuzz
// targets and in-process tests run the commands' logic on, unchanged.
// reset() makes it the host in use.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/host.h"

namespace vantok::memory {

Host& host() noexcept;

// Makes the in-memory host the one in use, and forgets every file, every
// open handle and all console output.
void reset();

void putFile(const std::string& name, const std::string& bytes);

// A file whose size query answers reportedSize, as if it changed between
// the size query and the read.
void putFile(const std::string& name, const std::string& bytes, std::uint64_t reportedSize);

const std::map<std::string, std::string>& files();

// The names of the output files opened since reset(), in the order they
// were opened, once for each opening.
const std::vector<std::string>& openedOutputs();

// How many output files are open now.
std::size_t openOutputs();

// What reached standard output and standard error.
const std::string& standardOutput();
const std::string& standardError();

}  // namespace vantok::memory
