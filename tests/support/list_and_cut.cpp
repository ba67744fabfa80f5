/*
 * Runs the listing and then the cut, each in its own folder, so that neither sees files the other
 * made.
 */
#include "support/list_and_cut.h"

namespace vantok::testing {

ListAndCut::ListAndCut(const std::vector<std::string>& args,
                       const std::function<void(const std::filesystem::path&)>& setUp) {
    setUp(listed.path());
    setUp(cut.path());
    // Taken after setUp and ahead of both runs, so it holds only what setUp made.
    before = snapshot(listed.path());
    RunOptions options;
    options.directory = listed.path();
    std::vector<std::string> listArgs = {"--json"};
    listArgs.insert(listArgs.end(), args.begin(), args.end());
    list = runCommand(listBinary(), listArgs, options);
    options.directory = cut.path();
    vantok = runVantok(args, options);
}

}  // namespace vantok::testing
