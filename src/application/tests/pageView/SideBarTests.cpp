#include "DocumentHarness.h"

#include <Foliandra/Model/PagesModel.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QTest>

namespace Zarvel::PDF::QML::Testing {
namespace {

class SideBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(tab.ShowContentView(tab.TextPdf("text.pdf", 3)), nullptr);
        content = tab.Object("contentView");
        DocumentHarness::Settle();
    }
    QVariantList Recent(QObject* table) const { return Plain(table->property("recentColors")).toList(); }

    DocumentHarness tab;
    QObject* content = nullptr;
};

TEST_F(SideBarTest, AnUnlistedFontSizeJoinsTheListInOrder) {
    DocumentHarness::Call(content, "setSideBarState", {1});
    QObject* sizes = tab.Object("sizeComboBox");
    ASSERT_NE(sizes, nullptr);
    QMetaObject::invokeMethod(tab.model(), "setFont", Q_ARG(QString, "Liberation Sans"), Q_ARG(QString, "Regular"),
                              Q_ARG(double, 10.5));
    const QVariantList list = Plain(sizes->property("model")).toList();
    const int at = list.indexOf(QVariant(10.5));
    ASSERT_GE(at, 1);
    EXPECT_EQ(list.value(at - 1).toDouble(), 10);
    EXPECT_EQ(list.value(at + 1).toDouble(), 11);
    EXPECT_EQ(sizes->property("currentIndex").toInt(), at);
}

TEST_F(SideBarTest, RecentColoursKeepSixAndPaletteColoursOnlyCheck) {
    DocumentHarness::Call(content, "setSideBarState", {1});
    QObject* table = tab.Object("fontColorTable");
    ASSERT_NE(table, nullptr);
    const char* colours[] = {"#110000", "#220000", "#330000", "#440000", "#550000", "#660000", "#770000"};
    for (const char* colour : colours)
        QMetaObject::invokeMethod(table, "addToRecentColorRequested", Q_ARG(QColor, QColor(colour)));
    const QVariantList recent = Recent(table);
    ASSERT_EQ(recent.size(), 6);
    EXPECT_EQ(QColor(recent.first().toString()), QColor("#770000"));
    EXPECT_EQ(QColor(recent.last().toString()), QColor("#220000"));

    QMetaObject::invokeMethod(table, "addToRecentColorRequested", Q_ARG(QColor, QColor("#000000")));
    EXPECT_EQ(Recent(table), recent);
    EXPECT_EQ(DocumentHarness::Call(table, "getCurrentColor").value<QColor>(), QColor("#000000"));

    QColor translucent("#123456");
    translucent.setAlphaF(0.4);
    DocumentHarness::Call(table, "addRecent", {translucent});
    EXPECT_EQ(QColor(Recent(table).first().toString()), QColor("#123456")) << "joins opaque";
    EXPECT_EQ(DocumentHarness::Call(table, "getCurrentColor").value<QColor>().alphaF(), 1.0);
}

TEST_F(SideBarTest, TheMinimizedFspBarShowsIconsAndItsElementsReportTheSideBar) {
    DocumentHarness::Call(content, "setPreviewState", {1});
    tab.Find("thumbnailList")->setProperty("selectedItems", QVariantList{1});
    QQuickItem* rotate = tab.Find("fspRotate");
    ASSERT_NE(rotate, nullptr);
    EXPECT_EQ(rotate->property("text").toString(), "Rotate");
    tab.Find("fspSideBar")->setProperty("isMaximized", false);
    EXPECT_EQ(rotate->property("text").toString(), "");
    EXPECT_EQ(tab.Find("fspSideBar")->width(), 50);
    QMetaObject::invokeMethod(rotate, "clicked");
    EXPECT_EQ(tab.Calls("statisticsController", "trackPageAction"), (QVariantList{QVariantList{"ROTATE", "SIDEBAR"}}));
}

TEST_F(SideBarTest, TheHsvPickerOnGreyWaitsForAHue) {
    QmlHarness picker;
    ASSERT_NE(picker.Show(R"(
Item { id: anchorItem; x: 300; y: 10; width: 10; height: 10
    HsvColorPickerItem { objectName: "hsv"; colorOnColorPlane: "#808080"; visible: true } }
)", {700, 500}), nullptr);
    QObject* plane = picker.root()->findChild<QObject*>("colorPlane");
    QObject* slider = picker.root()->findChild<QObject*>("hueSlider");
    ASSERT_TRUE(plane && slider);
    QObject* hsv = picker.root()->findChild<QObject*>("hsv");
    EXPECT_EQ(hsv->property("colorOnColorPlane").value<QColor>(), QColor("#808080")) << "the grey stays";
    slider->setProperty("value", 0.5);
    QMetaObject::invokeMethod(slider, "moved");
    EXPECT_DOUBLE_EQ(plane->property("hue").toDouble(), 0.5);
}

}  // namespace
}  // namespace Zarvel::PDF::QML::Testing
