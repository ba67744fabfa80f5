// A program of its own that cuts containers with the vantok library, and
// keeps vantok's lines instead of printing them: cut FILE...
// Built against vantok::vantok, it includes the one public header.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "vantok/vantok.h"

namespace {

// Console streams that keep the lines of the run. The writes never raise:
// bytes that find no memory to be kept in are a write that failed.
class KeptLines final : public vantok::ConsoleStreams {
public:
    std::string_view lineEnd() const noexcept override { return "\n"; }
    bool standardOutputIsTerminal() noexcept override { return false; }
    bool writeStandardOutput(std::string_view bytes) noexcept override { return keep(bytes); }
    bool writeStandardError(std::string_view bytes) noexcept override { return keep(bytes); }

    std::string text;

private:
    bool keep(std::string_view bytes) noexcept {
        try {
            text.append(bytes);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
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
