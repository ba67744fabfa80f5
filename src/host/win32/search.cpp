/*
 * Decides which names a Windows search pattern finds, by comparing UTF-16 strings without touching
 * the disk. Matching is case-sensitive here, so callers pass both strings already upper-cased.
 */
#include "host/win32/search.h"

#include "host/win32/paths.h"

namespace vantok::system {

namespace {

// * and ? as any characters and any one, the pattern matched to the end.
bool wildcardMatch(std::u16string_view pattern, std::u16string_view name) noexcept {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::u16string_view::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star != std::u16string_view::npos) {
            // On a mismatch the latest star takes one more character and matching restarts behind
            // it. With *ab and aab, b fails against the second a, so n goes back to 1 and ab then
            // matches.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

bool hasWildcard(std::string_view name) noexcept {
    // Only the leaf counts: a wildcard in a folder part gives false.
    const std::size_t separator = lastSeparator(name);
    const std::string_view leaf =
        separator == std::string_view::npos ? name : name.substr(separator + 1);
    return leaf.find_first_of("*?") != std::string_view::npos;
}

bool patternFinds(std::u16string_view pattern, std::u16string_view name) noexcept {
    while (!pattern.empty() && (pattern.back() == u'.' || pattern.back() == u' ')) {
        pattern.remove_suffix(1);
    }
    if (wildcardMatch(pattern, name)) {
        return true;
    }
    // A.* finds A here, since the first match wants a dot.
    return pattern.ends_with(u".*") && wildcardMatch(pattern.substr(0, pattern.size() - 2), name);
}

}  // namespace vantok::system
