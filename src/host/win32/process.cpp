// Process start-up on Windows. The argument list is built here, from the
// command line as UTF-8 (fileCalls().commandLine): GetCommandLineW wherever
// the system keeps a wide line, GetCommandLineA converted from the ANSI
// code page otherwise. Entry 0 is the executable's full path. The C
// runtime's own argv is not used.
#include <windows.h>

#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/exception.h"
#include "host/process_start.h"
#include "host/system_host.h"
#include "host/win32/file_calls.h"

namespace {

// The start-up cannot build the argument list: "Out of memory", without a
// line end, on the console or in a message box, and exit status 1.
void startupOutOfMemory() {
    constexpr char kText[] = "Out of memory";
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (GetFileType(error) != FILE_TYPE_CHAR ||
        WriteConsoleA(error, kText, sizeof kText - 1, &written, nullptr) == FALSE) {
        MessageBoxA(nullptr, kText, nullptr, MB_OK | MB_ICONERROR);
    }
    ExitProcess(1);
}

std::string modulePath() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

namespace vantok {

void prepareProcess() {
    std::set_new_handler(startupOutOfMemory);
    if (!keepMemoryForErrors()) {
        startupOutOfMemory();
    }
}

std::unique_ptr<Host> makeProcessHost() { return makeSystemHost(); }

std::vector<std::string> processArguments(int /*argc*/, char** /*argv*/) {
    std::vector<std::string> args = {modulePath()};
    std::vector<std::string> split = splitCommandLine(system::fileCalls().commandLine());
    args.insert(args.end(), std::make_move_iterator(split.begin()),
                std::make_move_iterator(split.end()));
    std::set_new_handler(raiseOutOfMemory);
    return args;
}

}  // namespace vantok
