// What the in-process tests share: the system's own host, console streams
// that keep what they are given, and the tag of a bounds error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "vantok/vantok.h"

namespace vantok::testing {

// The system's own host, one for the whole test program.
inline Host& systemHost() {
    static const std::unique_ptr<Host> host = makeSystemHost();
    return *host;
}

// Console streams that keep what they are given.
class KeptStreams final : public ConsoleStreams {
public:
    std::string_view lineEnd() const noexcept override { return "\n"; }
    bool standardOutputIsTerminal() noexcept override { return false; }
    bool writeStandardOutput(std::string_view bytes) noexcept override {
        out.append(bytes);
        return true;
    }
    bool writeStandardError(std::string_view bytes) noexcept override {
        err.append(bytes);
        return true;
    }

    std::string out;
    std::string err;
};

// The tag of the ArrayBoundsError that action raises; 0 when it raises none.
inline std::uint32_t boundsTag(const std::function<void()>& action) {
    try {
        action();
    } catch (const ArrayBoundsError& error) {
        return error.tag();
    }
    return 0;
}

}  // namespace vantok::testing
