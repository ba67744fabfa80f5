// Calls per second of a cut in memory of a 32 KiB container, through the
// C interface (vantok_cut_bytes, libvantok.so.1) and through the C++ one
// (vantok::cutInMemory, the static library), the best of three rounds of
// about a second each. Prints figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vantok/vantok.h"
#include "vantok/vantok_c.h"

namespace {

// 24 pieces of 1,365 bytes after the table, to 32 KiB.
std::string container() {
    std::string data(32 * 1024, '\0');
    for (std::size_t k = 0; k < vantok::kPieceCount; ++k) {
        const auto end = static_cast<std::uint16_t>(48 + 1365 * (k + 1));
        data[2 * k] = static_cast<char>(end & 0xff);
        data[2 * k + 1] = static_cast<char>(end >> 8);
    }
    for (std::size_t k = 48; k < data.size(); ++k) {
        data[k] = static_cast<char>(k * 7 % 256);
    }
    return data;
}

// How many calls of cut() a second, over about a second.
template <typename Cut>
double callsPerSecond(Cut cut) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::size_t calls = 0;
    std::chrono::duration<double> spent{};
    do {
        for (int k = 0; k < 100; ++k) {
            cut();
        }
        calls += 100;
        spent = Clock::now() - start;
    } while (spent.count() < 1.0);
    return static_cast<double>(calls) / spent.count();
}

}  // namespace

int main() {
    const std::string data = container();
    std::size_t files = 0;
    double viaC = 0;
    double viaCpp = 0;
    for (int round = 0; round < 3; ++round) {
        viaC = std::max(viaC, callsPerSecond([&] {
                            vantok_memory_cut* cut = nullptr;
                            if (vantok_cut_bytes("c.bin", data.data(), data.size(), &cut,
                                                 nullptr) != VANTOK_OK) {
                                std::abort();
                            }
                            files += cut->file_count;
                            vantok_memory_cut_free(cut);
                        }));
        viaCpp = std::max(viaCpp, callsPerSecond([&] {
                              files += vantok::cutInMemory("c.bin", data, data.size()).files.size();
                          }));
    }
    std::printf("cut of a 32 KiB container in memory, calls per second (best of 3):\n");
    std::printf("  vantok_cut_bytes (C, libvantok.so.1)  %10.0f\n", viaC);
    std::printf("  vantok::cutInMemory (C++, static)     %10.0f\n", viaCpp);
    std::printf("  C / C++                               %10.3f\n", viaC / viaCpp);
    return files == 0 ? 1 : 0;
}
