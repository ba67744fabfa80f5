// A program of its own that cuts containers with the vantok library, and
// keeps vantok's lines instead of printing them: cut FILE...
// Built against vantok::vantok, it includes the one public header.
#include <iostream>
#include <string>
#include <vector>

#include "vantok/vantok.h"

namespace {

// Console streams that keep the lines of the run.
class KeptLines final : public vantok::ConsoleStreams {
public:
    std::string_view lineEnd() const noexcept override { return "\n"; }
    bool standardOutputIsTerminal() noexcept override { return false; }
    bool writeStandardOutput(std::string_view bytes) noexcept override {
        text.append(bytes);
        return true;
    }
    bool writeStandardError(std::string_view bytes) noexcept override {
        text.append(bytes);
        return true;
    }

    std::string text;
};

}  // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<vantok::Host> host = vantok::makeSystemHost();
    KeptLines lines;
    vantok::Console console(lines);
    const std::vector<std::string> args(argv, argv + argc);
    vantok::runArguments(*host, console, args);
    console.flushOutput();
    std::cout << "cut " << argc - 1 << " file(s)";
    std::cout << (lines.text.empty() ? ", no line\n" : ", with these lines:\n" + lines.text);
    return 0;
}
