// Whole files for the tests, on every host the tests run on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantok::testing {

// Writes bytes to path, replacing what was there; throws when it cannot.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The file's bytes, or nothing when there is no such file.
std::optional<std::string> readFile(const std::filesystem::path& path);

}  // namespace vantok::testing
