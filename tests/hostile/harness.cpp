#include "hostile/harness.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "hostile/file_kinds.h"
#include "support/clean_line.h"
#include "support/temp_dir.h"

namespace vantok::testing::hostile {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Snapshot = std::map<std::string, std::string>;

namespace {

constexpr std::chrono::milliseconds kTimeOut = 10s;
// Peak resident memory of one run of an unsanitized binary, its own from
// exec to exit: about 1.5 MiB whatever the files are.
constexpr long kPeakBoundKiB = 4 * 1024;
// What every command writes when the start has not even the little memory
// it sets aside.
const std::string kStartOutOfMemory = "Out of memory";

std::string binaryOf(Tool tool) {
    switch (tool) {
        case Tool::kCut:
            return vantokBinary();
        case Tool::kList:
            return listBinary();
        case Tool::kJoin:
            return joinBinary();
    }
    return "";
}

std::string commandName(Tool tool) { return fs::path(binaryOf(tool)).filename(); }

// vantok-list always gives JSON, and every argument is a file name.
std::vector<std::string> listArguments(const std::vector<std::string>& files) {
    std::vector<std::string> args = {"--json", "--"};
    args.insert(args.end(), files.begin(), files.end());
    return args;
}

bool matches(const Text& expected, const std::string& actual) {
    return expected.pattern ? std::regex_match(actual, std::regex(expected.text))
                            : expected.text == actual;
}

// The JSON objects of a listing, one a line; nothing for a line that is not one.
std::vector<std::optional<nlohmann::json>> listingEntries(const std::string& out) {
    std::vector<std::optional<nlohmann::json>> entries;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        const bool whole = end != std::string::npos;
        end = whole ? end : out.size();
        nlohmann::json entry =
            nlohmann::json::parse(out.substr(start, end - start), nullptr, false);
        entries.push_back(whole && entry.is_object() ? std::optional(entry) : std::nullopt);
        start = end + 1;
    }
    return entries;
}

// The lines a listing says vantok prints, in order, each with its line end.
std::string predictedLines(const std::string& out) {
    std::string lines;
    for (const auto& entry : listingEntries(out)) {
        if (entry && entry->contains("line") && (*entry)["line"].is_string()) {
            lines += (*entry)["line"].get<std::string>() + "\n";
        }
    }
    return lines;
}

std::string listingTranscript(const std::string& out) {
    std::string lines;
    std::size_t start = 0;
    for (const auto& entry : listingEntries(out)) {
        const std::size_t end = std::min(out.find('\n', start), out.size());
        if (!entry) {
            lines += linesOf("stdout", out.substr(start, end - start + 1));
        } else if (entry->contains("line") && (*entry)["line"].is_string()) {
            lines += linesOf("predicts", (*entry)["line"].get<std::string>() + "\n");
        }
        start = end + 1;
    }
    return lines;
}

// A run that never reached the program's own code. The kernel refuses exec
// or cannot map the image (it then kills the process with SIGSEGV before
// its first instruction; RunOptions::watchStart tells that apart from a
// later crash), or the dynamic loader gives up before main: its one line on
// standard error and status 127, a status the commands never use.
std::optional<std::string> whyNotStarted(const RunResult& r) {
    if (r.startFailure.rfind("execve", 0) == 0 ||
        r.startFailure.find("while the kernel loaded it") != std::string::npos) {
        return r.startFailure;
    }
    if (r.startFailure.empty() && r.exitStatus == 127 && r.out.empty() && !r.err.empty()) {
        return "the loader: " + r.err.substr(0, r.err.find('\n'));
    }
    return std::nullopt;
}

std::string transcriptOf(Tool tool, const RunResult& r) {
    if (r.timedOut) {
        return "hung\n";
    }
    if (const auto why = whyNotStarted(r)) {
        return "not started (" + *why + ")\n";
    }
    if (!r.startFailure.empty()) {
        return "the runner could not start it (" + r.startFailure + ")\n";
    }
    std::string text = r.signal != 0 ? "signal " + std::to_string(r.signal) + "\n"
                                     : "status " + std::to_string(r.exitStatus) + "\n";
    text += tool == Tool::kList ? listingTranscript(r.out) : linesOf("stdout", r.out);
    return text + linesOf("stderr", r.err);
}

// The container vantok-join builds from pieces: the pieces in order, the
// table of their ends over the first 48 bytes, and a zero byte after an
// empty last piece.
std::string joinedFrom(const std::vector<std::string>& parts) {
    std::string bytes;
    std::array<std::size_t, 24> ends{};
    for (std::size_t k = 0; k < 24; ++k) {
        bytes += parts[k];
        ends[k] = bytes.size();
    }
    if (parts[23].empty()) {
        bytes += '\0';
    }
    for (std::size_t k = 0; k < 24; ++k) {
        bytes[2 * k] = static_cast<char>(ends[k] & 0xFFU);
        bytes[2 * k + 1] = static_cast<char>(ends[k] >> 8U);
    }
    return bytes;
}

std::vector<std::string> slicesOf(const std::string& container) {
    std::vector<std::string> parts;
    for (std::size_t k = 0; k < 24; ++k) {
        parts.push_back(slice(container, k));
    }
    return parts;
}

// Bytes as C escapes, for messages that must stay readable.
std::string visible(const std::string& bytes, std::size_t limit = 200) {
    static const char* const kDigits = "0123456789abcdef";
    std::string shown;
    for (const char c : bytes.substr(0, limit)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n\n";
        } else if (byte < 0x20 || byte >= 0x7F || c == '\\') {
            shown += {'\\', 'x', kDigits[byte >> 4U], kDigits[byte & 0xFU]};
        } else {
            shown += c;
        }
    }
    return bytes.size() > limit ? shown + "... (" + std::to_string(bytes.size()) + " bytes)"
                                : shown;
}

std::string describe(const std::optional<std::string>& entry) {
    return entry ? std::to_string(entry->size()) + " bytes: " + visible(*entry, 60) : "absent";
}

bool isSpecial(const std::string& entry) {
    return entry == "<fifo>" || entry == "<device>" || entry == "<socket>";
}

// It ended by itself, not by a signal, and without the C++ run time's
// last words.
void expectEndedByItself(const RunResult& r) {
    EXPECT_FALSE(r.timedOut) << "hung: killed after " << kTimeOut.count() << " ms";
    if (!whyNotStarted(r)) {
        EXPECT_EQ(r.startFailure, "") << "the runner could not start it";
        EXPECT_EQ(r.signal, 0) << "ended by a signal";
    }
    EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << visible(r.err);
}

// Standard error holds at most one line: vantok's last-resort "Error: "
// line, or a companion's own line, escaped; or the start's own text.
void expectOneCleanErrorLine(Tool tool, const RunResult& r) {
    if (r.err.empty() || r.err == kStartOutOfMemory || whyNotStarted(r)) {
        return;
    }
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << visible(r.err);
    const std::string own = commandName(tool) + ": ";
    const bool lastResort = r.err.rfind("Error: ", 0) == 0;
    EXPECT_TRUE(lastResort || (tool != Tool::kCut && r.err.rfind(own, 0) == 0)) << visible(r.err);
    if (tool != Tool::kCut) {
        EXPECT_TRUE(isCleanLine(r.err)) << "a raw control or invalid byte: " << visible(r.err);
    }
}

void expectFiles(const Snapshot& before, const Snapshot& after, const Files& files,
                 const std::vector<Change>& next) {
    Snapshot expected = before;
    std::vector<Change> changes = files.changes;
    if (files.nextCut) {
        changes.insert(changes.end(), next.begin(), next.end());
    }
    for (const Change& change : changes) {
        if (change.bytes) {
            expected[change.name] = *change.bytes;
        } else {
            expected.erase(change.name);
        }
    }
    const std::optional<std::regex> unforeseen =
        files.mayChange.empty() ? std::nullopt : std::optional(std::regex(files.mayChange));
    std::set<std::string> names;
    for (const Snapshot* side : std::initializer_list<const Snapshot*>{&expected, &after}) {
        for (const auto& entry : *side) {
            names.insert(entry.first);
        }
    }
    for (const std::string& name : names) {
        if (unforeseen && std::regex_match(name, *unforeseen)) {
            continue;
        }
        const auto wanted = expected.find(name);
        const auto found = after.find(name);
        const std::optional<std::string> want =
            wanted == expected.end() ? std::nullopt : std::optional(wanted->second);
        const std::optional<std::string> got =
            found == after.end() ? std::nullopt : std::optional(found->second);
        EXPECT_TRUE(want == got) << visible(name, 80) << ": expected " << describe(want)
                                 << ", found " << describe(got);
    }
}

// No temporary file anywhere, and every special file still of its kind.
void expectNothingBesideAndNothingReplaced(const Snapshot& before, const Snapshot& after) {
    for (const auto& [name, entry] : after) {
        EXPECT_EQ(fs::path(name).filename().string().rfind(".vantok-", 0), std::string::npos)
            << "left beside: " << visible(name);
    }
    for (const auto& [name, entry] : before) {
        if (isSpecial(entry)) {
            const auto found = after.find(name);
            EXPECT_TRUE(found != after.end() && found->second == entry)
                << visible(name) << " was " << entry << ", is "
                << (found == after.end() ? "gone" : describe(found->second));
        }
    }
}

void expectMemoryBound(const RunResult& r) {
    if (!sanitizedBuild() && !whyNotStarted(r)) {
        EXPECT_LT(r.peakKiB, kPeakBoundKiB) << "peak resident memory, KiB";
    }
}

// vantok-list, run on the same arguments, foresaw vantok's lines, wrote no
// file and said so in its status.
void expectForeseen(const RunResult& listed, const RunResult& cut) {
    SCOPED_TRACE("vantok-list on the same arguments");
    expectEndedByItself(listed);
    EXPECT_EQ(listed.err, "") << visible(listed.err);
    const std::string foreseen = predictedLines(listed.out);
    EXPECT_EQ(listed.exitStatus, foreseen.empty() ? 0 : 1);
    expectMemoryBound(listed);
    EXPECT_EQ(foreseen, cut.out) << "foreseen:\n"
                                 << visible(foreseen) << "\nvantok printed:\n"
                                 << visible(cut.out);
}

// The listing ends with the sound container after the arguments, as cut.
void expectListedLast(const RunResult& listed, const std::string& next) {
    const auto entries = listingEntries(listed.out);
    ASSERT_FALSE(entries.empty()) << "no listing";
    ASSERT_TRUE(entries.back().has_value()) << "last line not JSON";
    EXPECT_EQ(entries.back()->value("file", ""), next);
    EXPECT_EQ(entries.back()->value("outcome", ""), "cut");
}

std::string baseOf(const std::string& name) { return name.substr(0, name.find('.')); }

}  // namespace

Step file(const std::string& name, const std::string& bytes) {
    return [=](const fs::path& dir) { writeFile(dir / name, bytes); };
}
Step folder(const std::string& name) {
    return [=](const fs::path& dir) { fs::create_directories(dir / name); };
}
Step filledFolder(const std::string& name) {
    return [=](const fs::path& dir) { makeFilledFolder(dir / name); };
}
Step fifo(const std::string& name) {
    return [=](const fs::path& dir) { makeFifo(dir / name); };
}
Step device(const std::string& name, unsigned minor) {
    return [=](const fs::path& dir) { makeDevice(dir / name, minor); };
}
Step socketFile(const std::string& name) {
    return [=](const fs::path& dir) { makeSocket(dir / name); };
}
Step link(const std::string& name, const std::string& target) {
    return [=](const fs::path& dir) { makeLink(dir / name, target); };
}
Step hardLink(const std::string& name, const std::string& existing) {
    return [=](const fs::path& dir) { makeHardLink(dir / name, dir / existing); };
}
Step removed(const std::string& name) {
    return [=](const fs::path& dir) { fs::remove(dir / name); };
}
Step mode(const std::string& name, mode_t bits) {
    return [=](const fs::path& dir) { setMode(dir / name, bits); };
}
Step owner(const std::string& name, uid_t user) {
    return [=](const fs::path& dir) { setOwner(dir / name, user); };
}
Step pieces(const std::string& base, const std::string& container) {
    return [=](const fs::path& dir) {
        for (std::size_t k = 0; k < 24; ++k) {
            writeFile(dir / (base + suffix(k)), slice(container, k));
        }
    };
}

Text exactly(const std::string& text) { return {text, false}; }
Text matching(const std::string& pattern) { return {pattern, true}; }

std::string linesOf(const std::string& stream, const std::string& text) {
    std::string lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines += stream + ": " + text.substr(start) + " (no line end)\n";
            break;
        }
        lines += stream + ": " + text.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return lines;
}

Text says(int status, const std::string& stream, const std::string& line) {
    return exactly("status " + std::to_string(status) + "\n" + linesOf(stream, line + "\n"));
}
Text cutSays(const std::string& line) { return says(0, "stdout", line); }
Text joinRefuses(const std::string& message) {
    return says(1, "stderr", "vantok-join: " + message);
}

std::vector<Change> piecesOf(const std::string& base, const std::string& container,
                             std::size_t first, std::size_t last) {
    std::vector<Change> changes;
    for (std::size_t k = first; k < last; ++k) {
        changes.push_back({base + suffix(k), slice(container, k)});
    }
    return changes;
}
std::vector<Change> becomes(const std::string& name, const std::string& bytes) {
    return {{name, bytes}};
}
Files changed(std::initializer_list<std::vector<Change>> groups) {
    Files files;
    for (const std::vector<Change>& group : groups) {
        files.changes.insert(files.changes.end(), group.begin(), group.end());
    }
    return files;
}
std::string joinedWithPiece(std::size_t k, const std::string& bytes) {
    std::vector<std::string> parts = slicesOf(kSound);
    parts[k] = bytes;
    return joinedFrom(parts);
}

Outcome notStarted() { return {matching("not started \\(.*\\)\n"), {.nextCut = false}}; }

Outcome outOfMemoryAtTheStart() {
    return {exactly("status 1\n" + linesOf("stderr", kStartOutOfMemory)), {.nextCut = false}};
}

void runRow(const Row& row) {
    if (sanitizedBuild() && row.notForSanitized != nullptr) {
        GTEST_SKIP() << row.notForSanitized;
    }
    const TempDir dir;
    if (row.when.user) {
        setMode(dir.path(), 0755);
    }
    for (const Step& step : row.setUp) {
        step(dir.path());
    }
    std::vector<std::string> files = row.args;
    std::vector<Change> nextPieces;
    const bool withNext = row.tool != Tool::kJoin && !row.next.empty();
    if (withNext) {
        writeFile(dir / row.next, kSound);
        files.push_back(row.next);
        if (row.tool == Tool::kCut) {
            nextPieces = piecesOf(baseOf(row.next), kSound);
        }
    }
    RunOptions options = row.when;
    options.directory = dir.path();
    options.timeout = kTimeOut;
    options.watchStart = true;
    const Snapshot before = snapshot(dir.path());

    std::optional<RunResult> listed;
    if (row.predicted) {
        listed = runCommand(listBinary(), listArguments(files), options);
        EXPECT_TRUE(snapshot(dir.path()) == before) << "vantok-list changed the folder";
    }
    const RunResult result = runCommand(
        binaryOf(row.tool), row.tool == Tool::kList ? listArguments(files) : files, options);
    Snapshot after = snapshot(dir.path());
    after.insert(result.mountedFiles.begin(), result.mountedFiles.end());

    expectEndedByItself(result);
    expectOneCleanErrorLine(row.tool, result);
    const std::string transcript = transcriptOf(row.tool, result);
    const Outcome* outcome = nullptr;
    for (const Outcome& candidate : row.outcomes) {
        if (matches(candidate.transcript, transcript)) {
            outcome = &candidate;
            break;
        }
    }
    if (outcome == nullptr) {
        std::string wanted;
        for (const Outcome& candidate : row.outcomes) {
            wanted += (candidate.transcript.pattern ? "pattern:\n" : "exactly:\n") +
                      visible(candidate.transcript.text, 400) + "\n";
        }
        ADD_FAILURE() << "ended as:\n"
                      << visible(transcript, 400) << "\nexpected one of:\n"
                      << wanted;
    } else {
        expectFiles(before, after, outcome->files, nextPieces);
        if (row.tool == Tool::kList && withNext && outcome->files.nextCut) {
            expectListedLast(result, row.next);
        }
    }
    expectNothingBesideAndNothingReplaced(before, after);
    expectMemoryBound(result);
    if (listed && !whyNotStarted(result)) {
        expectForeseen(*listed, result);
    }
}

}  // namespace vantok::testing::hostile
