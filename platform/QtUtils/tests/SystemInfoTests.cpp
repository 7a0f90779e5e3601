/*
 * Checks the machine's description for plausible values, since exact ones differ between machines;
 * the screen part needs a running QGuiApplication.
 */
#include <QtUtils/SystemInfo.h>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

using namespace Zarvel;

namespace {

TEST(SystemInfoTest, DescribesThisMachine) {
    EXPECT_GT(Util::MemoryPhysicalMb(), 0u);
    EXPECT_GE(Util::MemoryVirtualMb(), Util::MemoryPhysicalMb());
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // QScreen gives device-independent pixels, so the ratio turns them into physical ones: 1280 at
    // a ratio of 1.5 is 1920.
    EXPECT_EQ(Util::MainMonitorWidth(), screen->size().width() * screen->devicePixelRatio());
    EXPECT_EQ(Util::MainMonitorHeight(), screen->size().height() * screen->devicePixelRatio());
    EXPECT_FALSE(Util::OSName().empty());
    EXPECT_FALSE(Util::OSEdition().empty());
    EXPECT_TRUE(Util::OSBits() == "64" || Util::OSBits() == "32") << Util::OSBits();
    EXPECT_FALSE(Util::ProcessorName().isEmpty());
}

}  // namespace
