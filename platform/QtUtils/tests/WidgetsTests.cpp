/*
 * Checks the small widget helpers: the two-column grid, the controllers attached to layouts, and
 * the spacer and dynamic properties that style sheets select on. Results are read back through
 * plain Qt calls, so parentage and palette are tested as Qt sees them.
 */
#include <QtUtils/StyleHint.h>
#include <QtUtils/Widgets.h>

#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

namespace Zarvel::Util {
namespace {

TEST(WidgetsTest, GridRowsPutCaptionLeftOfValue) {
    QWidget host;
    auto* grid = new MGridLayout(&host);
    auto* name = new QLabel("Name:");
    auto* value = new QLabel("a.pdf");
    auto* size = new QLabel("Size:");
    auto* sizeValue = new QLabel("1 KB");
    grid->addRow(name, value, 0);
    grid->addRow(size, sizeValue, 0);
    EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), name);
    EXPECT_EQ(grid->itemAtPosition(0, 1)->widget(), value);
    EXPECT_EQ(grid->itemAtPosition(1, 0)->widget(), size);
    EXPECT_EQ(grid->itemAtPosition(1, 1)->widget(), sizeValue);
    // An empty QGridLayout already reports one row, so appending at rowCount() would leave row 0
    // blank and give 3 here.
    EXPECT_EQ(grid->rowCount(), 2);
}

TEST(WidgetsTest, LayoutControllersLiveWithTheirWidget) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    LayoutController* own = installLayoutController(&host);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetLayout(), layout);
    EXPECT_EQ(own->parent(), &host);

    QVBoxLayout inner;
    // This layout belongs to no widget, so the second argument names the controller's parent.
    LayoutController* named = installLayoutController(&inner, &host);
    named->setObjectName("innerController");
    // findChild searches the children of host, so finding the controller proves who its parent is.
    EXPECT_EQ(host.findChild<LayoutController*>("innerController"), named);
    EXPECT_EQ(named->GetLayout(), &inner);
    EXPECT_EQ(installLayoutController(nullptr), nullptr);
}

TEST(WidgetsTest, SpacerAndPropertiesAreStyleHandles) {
    QWidget host;
    QFrame* spacer = createSpacer("separator", &host);
    EXPECT_EQ(spacer->objectName(), "separator");
    EXPECT_EQ(spacer->parent(), &host);
    // The pointer is a plain QFrame, but the object must be an MFrame.
    EXPECT_NE(qobject_cast<MFrame*>(spacer), nullptr);

    QLabel label;
    label.setStyleSheet("QLabel { color: #010101; } QLabel[IsMaxPossibleSize=\"true\"] { color: #00ff00; }");
    label.ensurePolished();
    // The boolean true has to match the text "true" in the selector, and the sheet must be
    // evaluated again at once.
    applyProperty(&label, "IsMaxPossibleSize", true);
    EXPECT_TRUE(label.property("IsMaxPossibleSize").toBool());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor("#00ff00"));
    applyProperty(nullptr, "IsMaxPossibleSize", true);
}

}  // namespace
}  // namespace Zarvel::Util
