/*
 * Runs vantok-list, alone or beside vantok, in temporary folders and splits its text into lines
 * for the tests. ListAndCut gives each tool a folder of its own, since the pieces vantok writes
 * would change what vantok-list finds. The listed folder is recorded after its set-up and before
 * the run, which lets a later comparison show a change.
 */
#include "commands/list_fixture.h"

#include <algorithm>
#include <sstream>

namespace vantok::testing {

RunResult ListTest::list(const std::vector<std::string>& args, RunOptions options) {
    options.directory = dir.path();
    return runCommand(listBinary(), args, options);
}

void ListTest::writeContainer(const std::string& name, std::size_t length) {
    writeFile(dir / name, makeContainer(risingEnds(length), length));
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

ListAndCut::ListAndCut(const std::vector<std::string>& args,
                       const std::function<void(const std::filesystem::path&)>& setUp) {
    // setUp runs once for each folder, so it has to build the same files from the path alone both
    // times.
    setUp(listed.path());
    setUp(cut.path());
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
