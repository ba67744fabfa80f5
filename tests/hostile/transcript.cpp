/*
 * Turns a finished run into one text and builds the texts that rows expect, so that a whole run is
 * compared in a single match. The text opens with how the run ended; for a run that started and
 * finished, the lines of standard output and then standard error follow, each marked with its
 * stream. Listings are parsed as one JSON object a line and reduced to the lines they predict.
 * Expected and actual texts both go through linesOf, so a change to its format reaches both sides.
 */
#include "hostile/transcript.h"

#include <regex>

namespace vantok::testing::hostile {

namespace {

// Walks out in step with listingEntries, which gives one entry a line; both must split lines
// alike, or entries and text drift apart. An object without a string under "line" adds nothing.
std::string listingTranscript(const std::string& out) {
    std::string lines;
    std::size_t start = 0;
    for (const auto& entry : listingEntries(out)) {
        const std::size_t end = std::min(out.find('\n', start), out.size());
        if (!entry) {
            // The extra character takes in the line end. On an unfinished last line substr stops
            // at the end of out, and linesOf then marks the missing line end.
            lines += linesOf("stdout", out.substr(start, end - start + 1));
        } else if (entry->contains("line") && (*entry)["line"].is_string()) {
            lines += linesOf("predicts", (*entry)["line"].get<std::string>() + "\n");
        }
        start = end + 1;
    }
    return lines;
}

}  // namespace

bool matches(const Text& expected, const std::string& actual) {
    // regex_match has to cover the whole text, so a pattern cannot pass on a part of it.
    return expected.pattern ? std::regex_match(actual, std::regex(expected.text))
                            : expected.text == actual;
}

std::vector<std::optional<nlohmann::json>> listingEntries(const std::string& out) {
    std::vector<std::optional<nlohmann::json>> entries;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        const bool whole = end != std::string::npos;
        end = whole ? end : out.size();
        nlohmann::json entry =
            nlohmann::json::parse(out.substr(start, end - start), nullptr, false);
        // Parsing with exceptions off gives a discarded value for bad JSON, which is no object. A
        // last line without its line end counts as no entry even if it parses, so cut-off output
        // shows.
        entries.push_back(whole && entry.is_object() ? std::optional(entry) : std::nullopt);
        start = end + 1;
    }
    return entries;
}

std::string predictedLines(const std::string& out) {
    std::string lines;
    for (const auto& entry : listingEntries(out)) {
        if (entry && entry->contains("line") && (*entry)["line"].is_string()) {
            lines += (*entry)["line"].get<std::string>() + "\n";
        }
    }
    return lines;
}

// A run that never reached the program's own code. The kernel refuses exec
// or cannot map the image (it then kills the process with SIGSEGV before
// its first instruction; RunOptions::watchStart tells that apart from a
// later crash), or the dynamic loader gives up before main: its one line on
// standard error and status 127, a status the commands never use.
std::optional<std::string> whyNotStarted(const RunResult& r) {
    // rfind from position 0 tests for a prefix only.
    if (r.startFailure.rfind("execve", 0) == 0 ||
        r.startFailure.find("while the kernel loaded it") != std::string::npos) {
        return r.startFailure;
    }
    if (r.startFailure.empty() && r.exitStatus == 127 && r.out.empty() && !r.err.empty()) {
        return "the loader: " + r.err.substr(0, r.err.find('\n'));
    }
    return std::nullopt;
}

// The order matters: a timeout comes before any status, and whyNotStarted has to see startFailure
// before the general case claims every non-empty one.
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

Text exactly(const std::string& text) { return {text, false}; }
Text matching(const std::string& pattern) { return {pattern, true}; }

// Empty text gives no lines at all. "a\nb" on stdout gives "stdout: a" and "stdout: b (no line
// end)".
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

// Matches exactly, so any further line on either stream fails the row.
Text says(int status, const std::string& stream, const std::string& line) {
    return exactly("status " + std::to_string(status) + "\n" + linesOf(stream, line + "\n"));
}
Text cutSays(const std::string& line) { return says(0, "stdout", line); }
Text joinRefuses(const std::string& message) {
    return says(1, "stderr", "vantok-join: " + message);
}

// The dot does not match a line end, so the reason has to be a single line.
Outcome notStarted() { return {matching("not started \\(.*\\)\n"), {.nextCut = false}}; }

Outcome outOfMemoryAtTheStart() {
    // The message is passed without a line end, so the expected text carries the "(no line end)"
    // mark.
    return {exactly("status 1\n" + linesOf("stderr", kStartOutOfMemory)), {.nextCut = false}};
}

}  // namespace vantok::testing::hostile
