#include "DocumentHarness.h"

#include <Foliandra/Model/PagesModel.h>
#include <TestSupport/PdfFixtures.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractItemModel>
#include <QColor>
#include <QFileInfo>
#include <QQuickItem>
#include <QTest>

namespace Zarvel::PDF::QML::Testing {
namespace {

namespace Fixtures = Zarvel::Test::Fixtures;

class SideBarTest : public ::testing::Test {
protected:
    void SetUp() override { Show(tab.TextPdf("text.pdf", 3)); }
    // Looks the content view up after each ShowContentView, so that a test which shows a second
    // document goes on with the current view. A fatal failure here during SetUp keeps the test
    // body from running.
    void Show(const QString& path) {
        ASSERT_NE(tab.ShowContentView(path), nullptr);
        content = tab.Object("contentView");
        DocumentHarness::Settle();
    }
    QVariantList Recent(QObject* table) const { return Plain(table->property("recentColors")).toList(); }
    QQuickItem* pages() const { return tab.Find("pagesView"); }

    DocumentHarness tab;
    QObject* content = nullptr;
};

// One line of 10.5-point text, a size the box does not list.
class HalfPointTextSideBarTest : public SideBarTest {
protected:
    // Replaces the base SetUp, so the three-page document is not shown; EditTheTextLine waits for
    // a document of exactly one page.
    void SetUp() override {
        const QString path = tab.dir.filePath("half-point.pdf");
        ASSERT_TRUE(Fixtures::WritePlacedTextPdf(path.toStdString(), {{72, 700, "Half a point more"}}, 10.5));
        Show(path);
    }
};

// Clicks the page's one text line in the edit mode, which opens it for editing and shows the
// text side bar.
void EditTheTextLine(DocumentHarness& tab, QObject* content) {
    constexpr int textObject = 3;
    QQuickItem* pages = tab.Find("pagesView");
    // Waiting for one page, not just for some, rules out that the view still reports the three
    // pages of the fixture's document when a test has shown a second one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages->property("pagesCount").toInt() == 1; }, 3000));
    tab.SetState("editMode", 0);
    DocumentHarness::Settle();
    auto* page = DocumentHarness::Call(pages, "getCurrentPageItemInstance").value<QQuickItem*>();
    ASSERT_NE(page, nullptr);
    // Scans the page from the top left, 4 px across and 2 px down at a time, until the model
    // reports a text object. A null point means not found yet; a hit cannot be null, because the
    // scan starts at 2. The first hit lies on the edge of the text, so the click goes a little
    // further in: a hit at (96, 120) is clicked at (100, 122).
    QPoint text;
    for (int y = 2; y < page->height() && text.isNull(); y += 2)
        for (int x = 2; x < page->width() && text.isNull(); x += 4)
            if (tab.model()->isInsideObject(0, x, y, textObject))
                text = QPoint(x + 4, y + 2);
    ASSERT_FALSE(text.isNull()) << "the text line";
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, page->mapToScene(text).toPoint());
    // The selection is waited for because the side bar check below depends on the line being open
    // for editing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages->property("selectedPageObject").value<QObject*>() != nullptr; },
                                3000));
    EXPECT_EQ(content->property("sideBarState").toInt(), 1) << "the text side bar";
}

TEST_F(HalfPointTextSideBarTest, AnUnlistedFontSizeJoinsTheListInOrder) {
    EditTheTextLine(tab, content);

    QObject* sizes = tab.Object("sizeComboBox");
    ASSERT_NE(sizes, nullptr);
    const QVariantList list = Plain(sizes->property("model")).toList();
    const int at = list.indexOf(QVariant(10.5));
    // indexOf gives -1 for a missing size, and 0 would leave no left neighbour to compare, so the
    // position must be at least 1.
    ASSERT_GE(at, 1) << "10.5 in the list";
    EXPECT_EQ(list.value(at - 1).toDouble(), 10);
    EXPECT_EQ(list.value(at + 1).toDouble(), 11);
    // Being in the list is not enough: the box must also have the new entry chosen.
    EXPECT_EQ(sizes->property("currentIndex").toInt(), at);
}

// A Times-Roman line whose font the document embeds (glyphs of Nimbus Roman, under a subset
// name, as Ghostscript writes it): the bar shows the line's own family, style and size.
TEST_F(SideBarTest, TheBarShowsTheFontOfTheEditedLine) {
    const QString path = tab.dir.filePath("times.pdf");
    ASSERT_TRUE(Fixtures::WritePlacedTextPdf(path.toStdString(), {{72, 700, "A Times-Roman line"}}, 14,
                                             "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf",
                                             "CZJSOO+Times-Roman"));
    // Replaces the fixture's document and renews content, which EditTheTextLine reads.
    Show(path);
    EditTheTextLine(tab, content);
    QObject* text = pages()->property("selectedPageObject").value<QObject*>();
    ASSERT_NE(text, nullptr);
    // A missing box reads as an empty string, so the comparison fails with a message and no null
    // pointer is followed.
    const auto shown = [&](const char* box) {
        QObject* combo = tab.Object(box);
        return combo ? combo->property("currentText").toString() : QString();
    };
    // The document names the font Times-Roman behind a subset prefix, yet the box is expected to
    // show the family name of the font file itself.
    EXPECT_EQ(shown("fontComboBox"), "Nimbus Roman");
    EXPECT_EQ(shown("styleComboBox"), "Regular");
    EXPECT_EQ(shown("sizeComboBox"), "14");
}

// The first letters of a family complete to its name with the rest selected; deleting does not
// complete again, and a later visit to the box completes from its first letter anew.
TEST_F(SideBarTest, TheFontBoxCompletesTypedLetters) {
    // State 1 is the text side bar, opened here without a text line being edited.
    DocumentHarness::Call(content, "setSideBarState", {1});
    QObject* box = tab.Object("fontComboBox");
    auto* field = qobject_cast<QQuickItem*>(tab.Object("fontInputField"));
    ASSERT_TRUE(box && field);
    auto* fonts = qobject_cast<QAbstractItemModel*>(box->property("model").value<QObject*>());
    ASSERT_NE(fonts, nullptr);
    QStringList families;
    for (int row = 0; row < fonts->rowCount(); ++row)
        families << fonts->index(row, 0).data(fonts->roleNames().key("text")).toString();
    const QString shown = field->property("text").toString();
    // More than three letters leave something to complete after a three-letter prefix. A first
    // letter unlike that of the shown family makes sure the text already in the field cannot pass
    // for a completion.
    const auto target = std::find_if(families.begin(), families.end(),
                                     [&](const QString& family) { return family.size() > 3 && family[0] != shown[0]; });
    ASSERT_NE(target, families.end()) << "two installed families with different first letters";
    // Gives the first family in model order that starts with the typed letters, whatever their
    // case. The result is dereferenced unchecked, so the letters must begin some family in the
    // list; each call below passes the start of a name taken from it.
    const auto completion = [&](const QString& typed) {
        return *std::find_if(families.begin(), families.end(),
                             [&](const QString& family) { return family.startsWith(typed, Qt::CaseInsensitive); });
    };
    const auto type = [&](const QString& letters) {
        for (const QChar c : letters)
            QTest::keyClick(tab.window(), c.toLatin1());
    };
    // Selecting everything first lets the first key replace the old text. Each further letter then
    // replaces the selected rest of the previous completion.
    const auto typeFresh = [&](const QString& letters) {
        field->forceActiveFocus();
        QTest::keyClick(tab.window(), Qt::Key_A, Qt::ControlModifier);
        type(letters);
    };

    const QString prefix = target->left(3);
    typeFresh(prefix);
    // For example, if "Nimbus Mono" is the first family starting with "Nim", the field shows
    // "Nimbus Mono" with "bus Mono" selected.
    const QString full = completion(prefix);
    EXPECT_EQ(field->property("text").toString(), full) << "the first family in the list, not the shortest";
    EXPECT_EQ(field->property("selectedText").toString(), full.mid(3)) << "the completed part is selected";

    QTest::keyClick(tab.window(), Qt::Key_Backspace);
    EXPECT_EQ(field->property("text").toString(), prefix) << "Backspace removes the completion only";
    EXPECT_EQ(field->property("selectedText").toString(), "");
    // Types the fourth letter of the full name. No earlier family matched the three letters, so
    // none can match four, and the expected completion is the same name again.
    type(full.mid(3, 1));
    EXPECT_EQ(field->property("text").toString(), completion(full.left(4))) << "growing completes again";

    // Taking the focus away ends the visit. The single letter typed next is shorter than what was
    // typed before, so a box that still remembered the old input could take it for a deletion and
    // not complete.
    DocumentHarness::Call(tab.Find("pagesView"), "setFocus");
    typeFresh(prefix.left(1));
    EXPECT_EQ(field->property("text").toString(), completion(prefix.left(1))) << "a new visit completes anew";
}

TEST_F(SideBarTest, RecentColoursKeepSixAndPaletteColoursOnlyCheck) {
    DocumentHarness::Call(content, "setSideBarState", {1});
    QObject* table = tab.Object("fontColorTable");
    ASSERT_NE(table, nullptr);
    const char* colours[] = {"#110000", "#220000", "#330000", "#440000", "#550000", "#660000", "#770000"};
    // Seven colours go into a list that holds six, newest first: #770000 ends up at the front,
    // #220000 at the back, and #110000 drops out.
    for (const char* colour : colours)
        QMetaObject::invokeMethod(table, "addToRecentColorRequested", Q_ARG(QColor, QColor(colour)));
    const QVariantList recent = Recent(table);
    ASSERT_EQ(recent.size(), 6);
    EXPECT_EQ(QColor(recent.first().toString()), QColor("#770000"));
    EXPECT_EQ(QColor(recent.last().toString()), QColor("#220000"));

    // Black is a palette colour: it becomes the current colour, while the recent list must equal
    // the copy taken before.
    QMetaObject::invokeMethod(table, "addToRecentColorRequested", Q_ARG(QColor, QColor("#000000")));
    EXPECT_EQ(Recent(table), recent);
    EXPECT_EQ(DocumentHarness::Call(table, "getCurrentColor").value<QColor>(), QColor("#000000"));

    QColor translucent("#123456");
    translucent.setAlphaF(0.4);
    DocumentHarness::Call(table, "addRecent", {translucent});
    // QColor compares alpha as well, so an entry that had kept its 0.4 would differ from the
    // opaque #123456.
    EXPECT_EQ(QColor(Recent(table).first().toString()), QColor("#123456")) << "joins opaque";
    EXPECT_EQ(DocumentHarness::Call(table, "getCurrentColor").value<QColor>().alphaF(), 1.0);
}

// A colour chosen in the picker with some transparency joins the recent colours opaque.
TEST_F(SideBarTest, ATranslucentPickerColourJoinsTheRecentColoursOpaque) {
    DocumentHarness::Call(content, "setSideBarState", {1});
    QObject* table = tab.Object("fontColorTable");
    ASSERT_NE(table, nullptr);
    auto* button = table->findChild<QQuickItem*>("colorPickerButton");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, button->mapToScene({12, 12}).toPoint());
    QObject* picker = nullptr;
    // The picker is looked up again on each try, so it may be created as late as the click; the
    // wait ends once it is also open.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        picker = table->findChild<QObject*>("colorPicker");
        return picker && picker->property("opened").toBool();
    }, 3000));
    auto* hex = picker->findChild<QQuickItem*>("hexField");
    hex->forceActiveFocus();
    QTest::keyClick(tab.window(), Qt::Key_A, Qt::ControlModifier);
    for (const char c : std::string("123456"))
        QTest::keyClick(tab.window(), c);
    picker->setProperty("alphaPercent", 40);
    EXPECT_NEAR(picker->property("sampleColor").value<QColor>().alphaF(), 0.4, 0.01);
    // Escape closes the picker without discarding the colour: the checks below expect it in the
    // recent list.
    QTest::keyClick(tab.window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->property("opened").toBool(); }, 3000));

    const QColor recent(Recent(table).value(0).toString());
    EXPECT_EQ(recent, QColor("#123456")) << "fully opaque";
    // The table's own list is not the whole result; the colour must also reach the stored
    // settings, again opaque.
    QObject* settings =
        DocumentHarness::Call(tab.standIn("settingsController"), "getFontColorSettings").value<QObject*>();
    const QVariantList stored = Plain(settings->property("recent")).toList();
    EXPECT_EQ(QColor(stored.value(0).toString()), QColor("#123456"));
    EXPECT_EQ(DocumentHarness::Call(table, "getCurrentColor").value<QColor>(), QColor("#123456"));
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
    // Emits the signal directly, so the check does not depend on where the button lies. Comparing
    // the whole list of calls also proves that exactly one action was reported.
    QMetaObject::invokeMethod(rotate, "clicked");
    EXPECT_EQ(tab.Calls("statisticsController", "trackPageAction"), (QVariantList{QVariantList{"ROTATE", "SIDEBAR"}}));
}

// Each button of the page-grid side bar does what its menu item and key do.
TEST_F(SideBarTest, EveryFspBarButtonReachesItsOperation) {
    DocumentHarness::Call(content, "setPreviewState", {1});
    DocumentHarness::Settle();
    QQuickItem* thumbnails = tab.Find("thumbnailList");
    QObject* window = tab.standIn("applicationWindow");
    // Children are kept in the order they were added, so the last match is the dialog opened most
    // recently.
    const auto newest = [&](const char* dialog) {
        const auto found = window->findChildren<QObject*>(dialog);
        return found.isEmpty() ? nullptr : found.last();
    };
    // Chooses the thumbnail anew before each click, since an earlier operation may have changed
    // the selection or the pages. Index 1 stays valid throughout, because at least two pages
    // remain.
    const auto click = [&](const char* name) {
        // As a click on thumbnail 2 chooses it: framed and selected.
        thumbnails->setProperty("currentIndex", 1);
        thumbnails->setProperty("selectedItems", QVariantList{1});
        QQuickItem* button = tab.Find(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(tab.window(), Qt::LeftButton, {},
                          button->mapToScene({button->width() / 2, button->height() / 2}).toPoint());
        DocumentHarness::Settle();
    };
    const auto lastAction = [&] {
        const QVariantList calls = tab.Calls("statisticsController", "trackPageAction");
        return calls.isEmpty() ? QVariantList() : calls.last().toList();
    };

    click("fspDelete");
    QObject* question = newest("MessageDialogStandIn");
    ASSERT_NE(question, nullptr) << "Delete asks first";
    EXPECT_TRUE(question->property("opened").toBool());
    // The click alone must not delete: the count stays at 3 until the question is accepted, then
    // falls to 2.
    EXPECT_EQ(tab.model()->rowCount(), 3);
    DocumentHarness::Call(question, "accept");
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab.model()->rowCount() == 2; }, 3000));
    EXPECT_EQ(lastAction(), (QVariantList{"DELETE", "SIDEBAR"}));

    click("fspRotate");
    EXPECT_EQ(lastAction(), (QVariantList{"ROTATE", "SIDEBAR"}));

    const QString more = tab.TextPdf("more.pdf", 1);
    // Each row holds a button, the mode and settings its file dialog must open with, the answer
    // given to that dialog, and the action to be reported. Saving takes one URL, opening files
    // takes a list.
    const struct {
        const char* button;
        QString mode, settings;
        QVariant chosen;
        const char* action;
    } withFiles[] = {
        {"fspExtract", "save", "pdf", QUrl::fromLocalFile(tab.dir.filePath("extracted.pdf")), "EXTRACT"},
        {"fspSaveAsImage", "save", "images", QUrl::fromLocalFile(tab.dir.filePath("page.png")), "SAVE_AS_IMAGE"},
        {"fspAppendFile", "openFiles", "all", QVariantList{QUrl::fromLocalFile(more)}, "APPEND_FILE"},
    };
    for (const auto& c : withFiles) {
        // The count before the click shows that this button opened a dialog of its own; without
        // it, the newest dialog could be one left from the previous row.
        const int before = window->findChildren<QObject*>("FileDialogCustomStandIn").size();
        click(c.button);
        QObject* dialog = newest("FileDialogCustomStandIn");
        ASSERT_EQ(window->findChildren<QObject*>("FileDialogCustomStandIn").size(), before + 1) << c.button;
        EXPECT_TRUE(dialog->property("opened").toBool()) << c.button;
        EXPECT_EQ(dialog->property("mode").toString(), c.mode) << c.button;
        EXPECT_EQ(dialog->property("settings").toString(), c.settings) << c.button;
        DocumentHarness::Call(dialog, "accept", {c.chosen});
        DocumentHarness::Settle();
        EXPECT_TRUE(tab.Calls("statisticsController", "trackPageAction").contains(QVariantList{c.action, "SIDEBAR"}))
            << c.button;
    }
    EXPECT_TRUE(QFileInfo::exists(tab.dir.filePath("extracted.pdf")));
    // The page number goes between the chosen name and its suffix: page.png for the thumbnail at
    // index 1 becomes page_page_2.png.
    EXPECT_TRUE(QFileInfo::exists(tab.dir.filePath("page_page_2.png")));
    // Three pages less the deleted one plus the one in more.pdf make three again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab.model()->rowCount() == 3; }, 3000)) << "one page appended";
}

// Shows the picker in a harness and window of its own, apart from the fixture's document.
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
    EXPECT_EQ(plane->property("hue").toDouble(), -1) << "grey has no hue: no plane is drawn";
    // Setting the value from code does not count as a user's move, so the moved signal is emitted
    // by hand to pass the hue on to the plane.
    slider->setProperty("value", 0.5);
    QMetaObject::invokeMethod(slider, "moved");
    EXPECT_DOUBLE_EQ(plane->property("hue").toDouble(), 0.5);
}

}  // namespace
}  // namespace Zarvel::PDF::QML::Testing
