/*
 * Checks the order of styles inside a font family, where Regular moves to the front and the others
 * keep their order, and what lookups by row and role return inside and outside the valid range.
 */
#include <Foliandra/QML/FontListModel.h>

#include <gtest/gtest.h>

namespace Zarvel::PDF::QML {
namespace {

TEST(FontListModelTest, RegularComesFirst) {
    const struct {
        QStringList styles;
        QStringList expected;
    } cases[] = {
        {{"Bold", "Regular", "Italic"}, {"Regular", "Bold", "Italic"}},
        {{"Regular", "Bold"}, {"Regular", "Bold"}},
        {{"Bold", "Italic"}, {"Bold", "Italic"}},
        {{}, {}},
    };
    FontListModel model;
    for (const auto& c : cases) {
        model.SetFonts("Family", c.styles);
        // All cases share one model and one family name, so the result is read from the last row.
        EXPECT_EQ(model.getStyleModel(model.rowCount() - 1), c.expected) << c.styles.join(",").toStdString();
    }
}

TEST(FontListModelTest, RowsAndLookups) {
    FontListModel model;
    // The old family must leave no row behind: after Clear() the two new ones make up the whole
    // count.
    model.SetFonts("Old", {"Regular"});
    model.Clear();
    model.SetFonts("Liberation Sans", {"Regular", "Bold"});
    model.SetFonts("DejaVu Serif", {"Book"});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0), 257).toString(), "Liberation Sans");
    EXPECT_EQ(model.data(model.index(1), 257).toString(), "DejaVu Serif");
    EXPECT_EQ(model.get(1), (QVariantMap{{"text", "DejaVu Serif"}}));
    for (const int role : {256, 258}) {
        EXPECT_FALSE(model.data(model.index(0), role).isValid()) << role;
    }
    for (const int row : {-1, 2}) {
        EXPECT_TRUE(model.get(row).isEmpty()) << row;
        EXPECT_TRUE(model.getStyleModel(row).isEmpty()) << row;
    }
    EXPECT_EQ(model.roleNames(), (QHash<int, QByteArray>{{257, "text"}}));
}

}  // namespace
}  // namespace Zarvel::PDF::QML
