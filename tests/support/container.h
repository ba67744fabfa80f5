// Containers made for tests. Pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vantok::testing {

// A container of the given length whose table holds ends; the bytes after
// the table follow a pattern, so that any misplaced slice shows.
std::string makeContainer(const std::array<std::uint16_t, 24>& ends, std::size_t length);

// Ends that cut a container of length bytes into 24 pieces of different
// sizes, the last ending exactly at length.
std::array<std::uint16_t, 24> risingEnds(std::size_t length);

// risingEnds(length) with entry k set to value.
std::array<std::uint16_t, 24> endsWith(std::size_t length, std::size_t k, std::uint16_t value);

// A container of 370 bytes whose piece 3 is itself a container of 300
// bytes, cut by risingEnds; pieces 0 to 2 are the table and two empty ones.
std::string nestedContainer();

// Entry k of container's table, read from its two bytes.
std::size_t entry(const std::string& container, std::size_t k);

// Piece k of container as its table delimits it.
std::string slice(const std::string& container, std::size_t k);

// ".000" to ".017": the suffix of piece k.
std::string suffix(std::size_t k);

}  // namespace vantok::testing
