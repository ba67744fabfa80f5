// The system's texts for error codes on Linux, in the user's locale, which
// this host loads for itself, converted to UTF-8; and the making of the
// host.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/exception.h"
#include "core/fileio/utf8.h"
#include "host/linux/system_host.h"

namespace vantok::system {

SystemHost::~SystemHost() {
    if (locale_ != nullptr) {
        ::freelocale(locale_);
    }
}

std::string SystemHost::systemErrorText(std::uint32_t code) { return errorTextAt(code, 0); }

std::string SystemHost::errorTextAt(std::uint32_t code, int depth) {
    // The user's locale is loaded when the first system text is needed, so
    // that a run which prints none opens no locale file. It is this host's
    // own: the process's locale stays as it is.
    if (locale_ == nullptr) {
        locale_ = ::newlocale(LC_ALL_MASK, "", nullptr);
        if (locale_ == nullptr) {
            locale_ = ::newlocale(LC_ALL_MASK, "C", nullptr);
        }
        if (locale_ == nullptr) {
            return toUtf8(::strerror(static_cast<int>(code)), depth);
        }
    }
    return toUtf8(::strerror_l(static_cast<int>(code), locale_), depth);
}

// The locale's text in its own character set, converted to UTF-8.
std::string SystemHost::toUtf8(const char* text, int depth) {
    const std::string_view source(text);
    const char* charset = locale_ != nullptr ? ::nl_langinfo_l(CODESET, locale_) : "ANSI_X3.4-1968";
    if (isAscii(source) || std::string_view(charset) == "UTF-8") {
        return std::string(source);
    }
    const auto conversionFailed = [&](int code) {
        raiseConversionError(depth < kConversionDepth
                                 ? errorTextAt(static_cast<std::uint32_t>(code), depth + 1)
                                 : std::string());
    };
    const iconv_t converter = ::iconv_open("UTF-8", charset);
    if (reinterpret_cast<std::intptr_t>(converter) == -1) {
        conversionFailed(errno);
    }
    // Every byte of a single-byte or multi-byte charset needs at most four
    // bytes of UTF-8.
    std::string result(source.size() * 4, '\0');
    char* in = const_cast<char*>(source.data());
    std::size_t inLeft = source.size();
    char* out = result.data();
    std::size_t outLeft = result.size();
    const std::size_t converted = ::iconv(converter, &in, &inLeft, &out, &outLeft);
    const int conversionErrno = errno;
    ::iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1)) {
        conversionFailed(conversionErrno);
    }
    result.resize(result.size() - outLeft);
    return result;
}

}  // namespace vantok::system

namespace vantok {

std::unique_ptr<Host> makeSystemHost(TemporaryFileWatch* watch) {
    return std::make_unique<system::SystemHost>(watch);
}

}  // namespace vantok
