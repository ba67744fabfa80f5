// The system's texts for error codes on Linux, in the user's locale,
// converted to UTF-8, and the locale, which a host loads for itself or is
// given.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/exception.h"
#include "core/utf8.h"
#include "host/system_host.h"

namespace vantok {

// The user's locale, or the C locale where the user's cannot be loaded;
// none at all where neither can, and then strerror's texts, unconverted.
// Only read once made: strerror_l and nl_langinfo_l on one locale may run
// on many threads at once.
class SystemErrorTexts {
public:
    SystemErrorTexts() noexcept : locale(::newlocale(LC_ALL_MASK, "", nullptr)) {
        if (locale == nullptr) {
            locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
        }
    }
    SystemErrorTexts(const SystemErrorTexts&) = delete;
    SystemErrorTexts& operator=(const SystemErrorTexts&) = delete;
    ~SystemErrorTexts() {
        if (locale != nullptr) {
            ::freelocale(locale);
        }
    }

    // The text of code in UTF-8; depth as raiseConversionError says.
    std::string textAt(std::uint32_t code, int depth) const {
        if (locale == nullptr) {
            return ::strerror(static_cast<int>(code));
        }
        return toUtf8(::strerror_l(static_cast<int>(code), locale), depth);
    }

    // The locale's text in its own character set, converted to UTF-8.
    std::string toUtf8(const char* text, int depth) const {
        const std::string_view source(text);
        const char* charset = ::nl_langinfo_l(CODESET, locale);
        if (isAscii(source) || std::string_view(charset) == "UTF-8") {
            return std::string(source);
        }
        const auto conversionFailed = [&](int code) {
            raiseConversionError(depth < kConversionDepth
                                     ? textAt(static_cast<std::uint32_t>(code), depth + 1)
                                     : std::string());
        };
        const iconv_t converter = ::iconv_open("UTF-8", charset);
        if (reinterpret_cast<std::intptr_t>(converter) == -1) {
            conversionFailed(errno);
        }
        // Every byte of a single-byte or multi-byte charset needs at most
        // four bytes of UTF-8.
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

private:
    locale_t locale;
};

std::shared_ptr<const SystemErrorTexts> loadSystemErrorTexts() {
    return std::make_shared<const SystemErrorTexts>();
}

}  // namespace vantok

namespace vantok::system {

std::string SystemHost::systemErrorText(std::uint32_t code) {
    // Loaded when the first system text is needed, so that a run which
    // prints none opens no locale file; the process's locale stays as it is.
    if (!errorTexts_) {
        errorTexts_ = loadSystemErrorTexts();
    }
    return errorTexts_->textAt(code, 0);
}

}  // namespace vantok::system
