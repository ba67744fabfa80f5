// The Windows tests' own launcher: runs vantok.exe with an exact raw command
// line, its standard handles inherited from files the test reads afterwards.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace vantok::testing {

struct Launched {
    std::string out;
    std::string err;
    DWORD exitCode = 0;
};

// Runs exe, found beside the test program, with commandLine exactly as
// given (its bytes in the ANSI code page, CreateProcessA), in directory.
Launched launchVantok(const std::string& commandLine, const std::filesystem::path& directory,
                      const std::string& exe = "vantok.exe");

// The same with standard output going to output, a file or a device such
// as NUL, which the result does not read: its out stays empty.
Launched launchVantokTo(const std::string& commandLine, const std::filesystem::path& directory,
                        const std::wstring& output, const std::string& exe = "vantok.exe");

// The same with a UTF-16 command line (CreateProcessW), for characters that
// the ANSI code page does not have.
Launched launchVantokWide(const std::wstring& commandLine, const std::filesystem::path& directory,
                          const std::string& exe = "vantok.exe");

// The system's text for an error code as the tool prints it, for the codes
// the tests meet: Wine's English wording, without the final CR LF.
std::string systemText(DWORD code);

// Whether this process, and so every process under the same prefix, uses
// the ANSI file calls (GetVersion with bit 31 set).
bool ansiHost();

}  // namespace vantok::testing
