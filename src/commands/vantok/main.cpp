// vantok FILE...: cuts each container into its 24 piece files.
#include "commands/tool.h"
#include "host/process_start.h"
#include "vantok/vantok.h"

namespace {

// The memory an out-of-memory report took, set aside again after each file,
// where the file's handling gave enough back.
class MemoryForErrors final : public vantok::CutObserver {
public:
    Next fileDone(const vantok::CutOutcome& /*outcome*/) noexcept override {
        vantok::keepMemoryForErrors();
        return Next::kGoOn;
    }
};

}  // namespace

int main(int argc, char** argv) {
    return vantok::runTool(
        argc, argv,
        [](vantok::Host& host, vantok::Console& console, std::span<const std::string> args) {
            MemoryForErrors memoryForErrors;
            vantok::runArguments(host, console, args, &memoryForErrors);
            return 0;
        });
}
