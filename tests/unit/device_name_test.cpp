// The Windows rule for device names, as a pure function: the names here are
// only compared, never given to any system, and the test runs natively, not
// under Wine.
#include <gtest/gtest.h>

#include <string_view>

#include "core/device_name.h"

namespace vantok {
namespace {

TEST(DeviceNameTest, DeviceInAnyCaseWithAnyExtensionInAnyFolder) {
    const std::string_view names[] = {
        "nul",
        "NUL",
        "nul.000",
        "NUL.00a",
        "Con.007",
        "dir\\aux.001",
        "dir/prn",
        "C:\\x\\nul.bin",
        "C:nul",
        "com1.000",
        "COM9",
        "lpt1.x.y",
        "LPT9.017",
        "conin$",
        "CONOUT$.txt",
        "nul.",
        "nul ",
        "nul .txt",
        "Nul . .",
        "nul:stream",
        "com\xC2\xB9.000",
        "LPT\xC2\xB3",
    };
    for (const std::string_view name : names) {
        EXPECT_TRUE(isReservedDeviceName(name)) << name;
    }
}

TEST(DeviceNameTest, OtherNamesAreFiles) {
    const std::string_view names[] = {
        "",
        "nu",
        "null",
        "nul1",
        "anul",
        " nul",
        "com0",
        "com10",
        "com",
        "comA.000",
        "lpt",
        "conin",
        "conout",
        "C:",
        "x\\",
        "nul\\x.bin",
        "nul.d/x.bin",
        "NUL.d\\",
        "CON\xC3\xA9",
        "COM\xC2\xB4",
        "\xC3\xA9nul",
    };
    for (const std::string_view name : names) {
        EXPECT_FALSE(isReservedDeviceName(name)) << name;
    }
}

}  // namespace
}  // namespace vantok
