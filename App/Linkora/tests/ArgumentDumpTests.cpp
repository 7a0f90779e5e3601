#include "ArgumentDump.h"

#include <gtest/gtest.h>

namespace {

TEST(HideQueryValuesTest, EveryQueryValueIsHidden) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"doxenta://magiclink/?code=ABC", "doxenta://magiclink/?code=…"},
        {"doxenta://x/?a=1&b=2#part", "doxenta://x/?a=…&b=…#part"},
        {"doxenta://x/?ABC", "doxenta://x/?…"},
        {"a?b=&&c=d=e", "a?b=…&&c=…"},
        {"doxenta://x/?", "doxenta://x/?"},
        {"/home/someone/report.pdf", "/home/someone/report.pdf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Zarvel::HideQueryValues(QString::fromUtf8(c.text)).toStdString(), c.shown) << c.text;
    }
}

}  // namespace
