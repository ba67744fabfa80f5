/*
 * Starts a program that lies beside the test executable, waits for it to end and returns its exit
 * code with what it wrote to standard output and error. The public launchers differ only in the
 * CreateProcess variant and the destination of standard output. Each passes a lambda to one shared
 * template, which opens the handles, calls the lambda, waits, and then reads and removes the
 * capture files. Two small helpers supply expected error texts and tell which kind of host the
 * tests run on.
 */
#include "win32/launch.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace vantok::testing {

namespace {

std::filesystem::path besideThisProgram(const std::string& exe) {
    std::wstring self(MAX_PATH, L'\0');
    // The call returns the length without the terminator, so the resize cuts off the unused rest
    // of the buffer.
    self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
    return std::filesystem::path(self).parent_path() / exe;
}

HANDLE inheritableFile(const std::filesystem::path& path, DWORD disposition = CREATE_ALWAYS) {
    // The TRUE marks the handle as inheritable; without it the child could not use the handle.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, disposition, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot create " + path.string());
    }
    return file;
}

std::string contents(const std::filesystem::path& path) {
    // Binary mode keeps CR LF as written, so tests can compare "\r\n" exactly.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Startup information that hands the child the three standard handles.
template <typename StartupInfo>
StartupInfo withStandardHandles(HANDLE in, HANDLE out, HANDLE err) {
    StartupInfo startup{};
    startup.cb = sizeof startup;
    // Without this flag CreateProcess ignores the three handles below.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    return startup;
}

// Starts the process through start(startup, info), waits for it, and
// collects what it wrote; its standard output goes to output where given.
template <typename Start>
Launched launch(const std::filesystem::path& directory, Start start,
                const std::wstring& output = std::wstring()) {
    // The capture files lie next to the working folder, not in it, so the child does not meet them
    // among its own files: for a folder t/3 they are t/3.out and t/3.err.
    const std::filesystem::path outPath =
        directory.parent_path() / (directory.filename().wstring() + L".out");
    const std::filesystem::path errPath =
        directory.parent_path() / (directory.filename().wstring() + L".err");
    HANDLE out = output.empty() ? inheritableFile(outPath) : inheritableFile(output, OPEN_EXISTING);
    HANDLE err = inheritableFile(errPath);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Reading from NUL gives end of file at once, so a child that reads its input does not wait
    // for a keyboard.
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
    PROCESS_INFORMATION process{};
    const bool started = start(in, out, err, process);
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) {
        throw std::runtime_error("CreateProcess failed: " + std::to_string(GetLastError()));
    }
    // The capture files are complete, and the exit code is final, only once the child has ended.
    WaitForSingleObject(process.hProcess, INFINITE);
    Launched result;
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    result.out = output.empty() ? contents(outPath) : std::string();
    result.err = contents(errPath);
    // Where output was given this file was not created here; remove then just returns false.
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}

}  // namespace

Launched launchVantokTo(const std::string& commandLine, const std::filesystem::path& directory,
                        const std::wstring& output, const std::string& exe) {
    return launch(
        directory,
        [&](HANDLE in, HANDLE out, HANDLE err, PROCESS_INFORMATION& process) {
            STARTUPINFOA startup = withStandardHandles<STARTUPINFOA>(in, out, err);
            // CreateProcess takes a writable, terminated command line, hence the copy. The program
            // is named separately by path, so the line is not searched for it.
            std::vector<char> line(commandLine.begin(), commandLine.end());
            line.push_back('\0');
            const std::string path = besideThisProgram(exe).string();
            const std::string cwd = directory.string();
            return CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  cwd.c_str(), &startup, &process) != FALSE;
        },
        output);
}

Launched launchVantok(const std::string& commandLine, const std::filesystem::path& directory,
                      const std::string& exe) {
    // The empty output selects capture to a file.
    return launchVantokTo(commandLine, directory, std::wstring(), exe);
}

Launched launchVantokWide(const std::wstring& commandLine, const std::filesystem::path& directory,
                          const std::string& exe) {
    return launch(directory, [&](HANDLE in, HANDLE out, HANDLE err, PROCESS_INFORMATION& process) {
        STARTUPINFOW startup = withStandardHandles<STARTUPINFOW>(in, out, err);
        std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
        line.push_back(L'\0');
        return CreateProcessW(besideThisProgram(exe).c_str(), line.data(), nullptr, nullptr, TRUE,
                              0, nullptr, directory.c_str(), &startup, &process) != FALSE;
    });
}

std::string systemText(DWORD code) {
    // The tests' own copy of Wine's English texts, not asked of the system
    // that the tool asks.
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
            return "File not found.";
        case ERROR_INVALID_NAME:
            return "Invalid name.";
        case ERROR_SHARING_VIOLATION:
            return "Sharing violation.";
        case ERROR_NO_UNICODE_TRANSLATION:
            return "No Unicode translation.";
        case ERROR_NOT_SUPPORTED:
            return "Request not supported.";
        default:
            // An unlisted code, say 5, yields "<no text for code 5 in the tests>", so a failed
            // comparison shows which code to add.
            return "<no text for code " + std::to_string(code) + " in the tests>";
    }
}

bool ansiHost() { return GetVersion() >= 0x80000000U; }

}  // namespace vantok::testing
