/*
 * Checks that GetResourcePath leaves the name as it is, be it empty, with subfolders or with arg()
 * markers, and that a copy answers alike.
 */
#include <Resora/Resora.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace Zarvel::PDF {
namespace {

TEST(ResoraTest, NamesAreInsertedUnchangedBelowTheResourcesFolder) {
    // No manager is needed: the path comes from the program folder alone.
    const Resora resora(nullptr);
    const QString folder = QCoreApplication::applicationDirPath() + "/resources/";
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {"", folder},
        {"sub/dir/Getting Started.pdf", folder + "sub/dir/Getting Started.pdf"},
        {"%1 and %2.pdf", folder + "%1 and %2.pdf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resora.GetResourcePath(c.name), c.expected) << c.name.toStdString();
    }
    EXPECT_EQ(Resora(resora).GetResourcePath("a"), folder + "a");
}

}  // namespace
}  // namespace Zarvel::PDF
