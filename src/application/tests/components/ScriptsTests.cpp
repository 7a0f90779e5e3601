#include <QmlTestSupport/QmlTestKit.h>

#include <gtest/gtest.h>

#include <QJSValue>
#include <QQuickItem>

namespace Zarvel::PDF::QML {
namespace {

// A tab scope around the scripts: thumbnails and page view recording what the scripts do.
const QByteArray kTab = R"(
import QtQuick 2.12
import "js/ModelHelper.js" as ModelHelper
import "js/SaveHelper.js" as SaveHelper
import "js/StringUtils.js" as StringUtils
import "js/PageItemHelper.js" as PageItemHelper
import "js/CommonConstants.js" as CommonConstants
Item {
    id: root
    property alias selection: thumbnailList.selectedItems
    property alias currentIndex: thumbnailList.currentIndex
    property alias gotoCalls: pagesView.gotoCalls
    property alias shiftAnchor: thumbnailList.shiftSelectionBaseIndex
    QtObject {
        id: thumbnailList
        property var selectedItems: []
        property int currentIndex: 0
        property int shiftSelectionBaseIndex: 5
        readonly property int count: thisModel.rowCount()
    }
    QtObject {
        id: pagesView
        property var gotoCalls: []
        function gotoPage(index) { gotoCalls.push(index) }
    }
    function call(helper, name, args) {
        var target = { ModelHelper: ModelHelper, SaveHelper: SaveHelper, StringUtils: StringUtils,
                       PageItemHelper: PageItemHelper }[helper]
        return target[name].apply(null, args)
    }
}
)";

class ScriptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The URL places the text in qrc:/components, against which its "js/…" imports are
        // resolved.
        tab.reset(qobject_cast<QQuickItem*>(engine.createFromText(kTab, {}, QUrl("qrc:/components/ScriptsTab.qml"))));
        ASSERT_NE(tab, nullptr);
    }
    // Goes through the tab's call(), which finds the helper by name and spreads args into separate
    // arguments. The scripts then run within the tab and reach its thumbnailList and pagesView by
    // id.
    QVariant Call(const char* helper, const char* name, const QVariantList& args = {}) {
        QVariant result;
        // Functions declared in QML without types take and return QVariant, so every argument is
        // wrapped as one.
        EXPECT_TRUE(QMetaObject::invokeMethod(tab.get(), "call", Q_RETURN_ARG(QVariant, result),
                                              Q_ARG(QVariant, helper), Q_ARG(QVariant, name), Q_ARG(QVariant, args)));
        return Plain(result);
    }
    // Arrays and objects from QML can arrive wrapped in a QJSValue, which toList() would turn into
    // an empty list. They are unwrapped here; other values pass through unchanged.
    static QVariant Plain(const QVariant& value) {
        return value.userType() == qMetaTypeId<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
    }
    // The newest dialog of that name; the scripts make their dialogs for the main window.
    QObject* Dialog(const char* name) {
        // "MessageDialog" is looked up as "MessageDialogStandIn". The result is null when there is
        // none, which some tests use to show that no dialog was made.
        const auto found = engine.standIn("applicationWindow")->findChildren<QObject*>(QString(name) + "StandIn");
        return found.isEmpty() ? nullptr : found.last();
    }
    // Answers a file dialog by calling the handler the script stored in it, with urls as the
    // single argument: one string when saving, a list when opening. A failed assertion leaves only
    // this function, and the test goes on.
    void Accept(QObject* dialog, const QVariant& urls) {
        ASSERT_NE(dialog, nullptr);
        QJSValue handler = dialog->property("onAcceptedHandler").value<QJSValue>();
        ASSERT_TRUE(handler.isCallable());
        handler.call({engine.toScriptValue(urls)});
    }
    // Keeps the calls of one method in the order they were made and cuts off the name, so an entry
    // starts with the first argument.
    QVariantList ModelCalls(const QString& name) {
        QVariantList found;
        for (const QVariant& call : engine.calls("modelController")) {
            if (call.toList().value(0).toString() == name) {
                found << QVariant(call.toList().mid(1));
            }
        }
        return found;
    }
    // Takes the statistics calls of every method and drops the method's name, leaving entries such
    // as {"SHUFFLE", "SIDEBAR"}.
    QVariantList Tracked() {
        QVariantList tracked;
        for (const QVariant& call : engine.calls("statisticsController")) {
            tracked << QVariant(call.toList().mid(1));
        }
        return tracked;
    }
    // Meant for list properties: a number or a string would come back as an empty list.
    QVariantList Property(const char* name) { return Plain(tab->property(name)).toList(); }

    // In reverse order the tab goes first, then the engine it was created by, and the guard last.
    Zarvel::Test::QmlMessageGuard messages;
    Zarvel::Test::QmlTestEngine engine;
    std::unique_ptr<QQuickItem> tab;
};

TEST_F(ScriptsTest, StringUtilsAndItemKinds) {
    EXPECT_EQ(Call("StringUtils", "addPercent", {"125"}).toString(), "125%");
    EXPECT_EQ(Call("StringUtils", "addPercent", {"80%"}).toString(), "80%");
    EXPECT_EQ(Call("StringUtils", "removePercent", {"125%"}).toInt(), 125);
    // Case does not matter, and an empty extension counts as unsupported.
    const std::pair<const char*, bool> extensions[] = {{"TIFF", true}, {"pdf", true}, {"Jpeg", true},
                                                       {"docx", false}, {"", false}};
    for (const auto& [extension, supported] : extensions) {
        EXPECT_EQ(Call("StringUtils", "isExtensionSupported", {extension}).toBool(), supported) << extension;
    }
    // Outside text meets a StyledText label escaped, its line breaks as <br>.
    EXPECT_EQ(Call("StringUtils", "escapeMarkup", {"<img src=\"x\">&\n.pdf"}).toString(),
              "&lt;img src=&quot;x&quot;&gt;&amp;<br>.pdf");
    // The helpers tell an item's kind by its objectName, so a bare QObject can take the place of a
    // real page item.
    QObject text;
    text.setObjectName("TextTransformItem");
    EXPECT_TRUE(Call("PageItemHelper", "isTextTransformItem", {QVariant::fromValue(&text)}).toBool());
    EXPECT_FALSE(Call("PageItemHelper", "isImageTransformItem", {QVariant::fromValue(&text)}).toBool());
    // A missing item is an ordinary question here and gets false for an answer.
    EXPECT_FALSE(Call("PageItemHelper", "isHighlightItem", {QVariant()}).toBool());
}

TEST_F(ScriptsTest, MovePagesOnlyOutsideTheBlockAndNeverWhenProtected) {
    const QVariantList pages{2, 3};
    // The index is the place to insert at. Pages 2 and 3 would stay where they are if put at 2, 3
    // or 4, so only 1 and below or 5 and above move anything.
    const std::pair<int, bool> targets[] = {{1, true}, {2, false}, {3, false}, {4, false}, {5, true}};
    for (const auto& [index, possible] : targets) {
        EXPECT_EQ(Call("ModelHelper", "isMovePagesPossible", {index, pages}).toBool(), possible) << index;
    }
    // Only the first call has an effect: target 3 lies within the block, so it must reach neither
    // the model nor the statistics. The model takes the pages before the target, the reverse of
    // the script's order.
    Call("ModelHelper", "movePages", {7, 1, pages, "SIDEBAR"});
    Call("ModelHelper", "movePages", {7, 3, pages, "SIDEBAR"});
    EXPECT_EQ(ModelCalls("movePages"), (QVariantList{QVariantList{7, pages, 1}}));
    EXPECT_EQ(Tracked(), (QVariantList{QVariantList{"SHUFFLE", "SIDEBAR"}}));

    // One protection is enough to refuse, even for 1 and 5, which were possible above. Each is
    // taken back so that the other is tested alone.
    for (const char* protection : {"editContentProtected", "editPagesProtected"}) {
        engine.setStandInProperty("thisModel", protection, true);
        for (const int index : {1, 5}) {
            EXPECT_FALSE(Call("ModelHelper", "isMovePagesPossible", {index, pages}).toBool()) << protection;
        }
        engine.setStandInProperty("thisModel", protection, false);
    }
}

// The stand-in's page count does not change: the handler counts as after the deletion. The
// pages deleted are those the view shows as chosen: the selection while it holds the current
// page, else the current page, and the question names them.
TEST_F(ScriptsTest, DeletingPagesAsksThenGoesToThePageAfterTheBlock) {
    // The target is the page that followed the last deleted one, counted after the deletion. With
    // 3, 4 and 5 gone, old page 6 is at 6 - 3 = 3; with 1, 3 and 4 gone, old page 5 is at 5 - 3 =
    // 2. After 8 and 9 nothing follows, so the last of the eight left is taken, which is 7.
    const struct {
        QVariantList selection;
        int current;
        QVariantList deleted;
        int pagesAfter;
        int target;
        // Neighbouring pages are drawn together into a range, so 1, 3 and 4 appear as 2 and 4–5.
        const char* question;
    } cases[] = {
        {{5, 3, 4}, 4, {3, 4, 5}, 7, 3, "Are you sure you want to delete pages 4\u20136?"},
        {{8, 9}, 9, {8, 9}, 8, 7, "Are you sure you want to delete pages 9\u201310?"},
        {{6}, 6, {6}, 9, 6, "Are you sure you want to delete page 7?"},
        {{1, 3, 4}, 3, {1, 3, 4}, 7, 2, "Are you sure you want to delete pages 2, 4\u20135?"},
        // Page 1 clicked, then page 3 typed in the page box: page 3 has the strong frame.
        {{0}, 2, {2}, 9, 2, "Are you sure you want to delete page 3?"},
        {{}, 4, {4}, 9, 4, "Are you sure you want to delete page 5?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        // The row before has left a smaller count behind, 7 after the first one.
        engine.setStandInProperty("thisModel", "pagesCount", 10);
        tab->setProperty("selection", c.selection);
        tab->setProperty("currentIndex", c.current);
        tab->setProperty("gotoCalls", QVariantList());
        Call("ModelHelper", "deletePages", {7, "MENU"});
        QObject* question = Dialog("MessageDialog");
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->property("messageText").toString(), QString::fromUtf8(c.question));
        EXPECT_EQ(question->property("visibleButtons").toString(), "OkCancel");
        EXPECT_TRUE(question->property("opened").toBool());
        engine.setStandInProperty("thisModel", "pagesCount", c.pagesAfter);
        QMetaObject::invokeMethod(question, "accept");
        // The model gets the pages in ascending order, although the first row selects them as 5,
        // 3, 4.
        EXPECT_EQ(ModelCalls("deletePages").last().toList(), (QVariantList{7, QVariant(c.deleted)}));
        EXPECT_EQ(Property("gotoCalls"), QVariantList{c.target});
        EXPECT_TRUE(Property("selection").isEmpty());
        // The anchor of a shift selection starts at 5 in the tab. After a deletion that index
        // could mean another page, so it has to be dropped.
        EXPECT_EQ(tab->property("shiftAnchor").toInt(), -1);
        // Removed so that a row which opens no question cannot find this answered one.
        delete question;
    }
    EXPECT_EQ(Tracked().size(), 6);
}

TEST_F(ScriptsTest, DeletingAllOrNothing) {
    engine.setStandInProperty("thisModel", "pagesCount", 2);
    // Both pages of a two-page document are selected, with the current page 0 among them, so
    // nothing would be left. The error dialog has to come in place of the question.
    tab->setProperty("selection", QVariantList{0, 1});
    Call("ModelHelper", "deletePages", {7, "MENU"});
    QObject* error = Dialog("ErrorDialog");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->property("descriptionText").toString(), "Deleting all pages in a document is not allowed.");
    EXPECT_EQ(Dialog("MessageDialog"), nullptr);

    engine.setStandInProperty("thisModel", "pagesCount", 0);
    // Emptied first, so that the message looked for can only come from the call on the empty
    // document.
    messages.clear();
    Call("ModelHelper", "deletePages", {7, "MENU"});
    EXPECT_TRUE(messages.debugMessages().contains("Logic error, function deletePages: document is empty"));
    EXPECT_TRUE(ModelCalls("deletePages").isEmpty());
    // Neither attempt deleted anything, so neither may appear in the statistics.
    EXPECT_TRUE(Tracked().isEmpty());
}

// Every other page action follows the one rule of the delete table above: it acts on the
// selection while that holds the current page, else on the current page; pasted and blank pages
// go after the last of those.
TEST_F(ScriptsTest, EveryPageActionActsOnThePagesTheViewShowsAsChosen) {
    const struct {
        QVariantList selection;
        int current;
        QVariantList chosen;
    } choices[] = {
        {{5, 3, 4}, 4, {3, 4, 5}},
        // Page 1 clicked, then page 3 typed in the page box: page 3 has the strong frame.
        {{0}, 2, {2}},
        {{}, 6, {6}},
    };
    const struct {
        const char* helper;
        const char* action;
        // The model's method can differ from the script's: both quarter turns end in rotatePages,
        // the half turn in reversePages and the extraction in savePages.
        const char* call;
        bool asksForAFile;
    } actions[] = {
        {"ModelHelper", "rotatePagesLeft", "rotatePages", false},
        {"ModelHelper", "rotatePagesRight", "rotatePages", false},
        {"ModelHelper", "rotatePages180", "reversePages", false},
        {"ModelHelper", "copyPages", "copyPages", false},
        {"SaveHelper", "onExtractPages", "savePages", true},
        {"ModelHelper", "savePagesToImages", "savePagesToImages", true},
    };
    engine.setStandInProperty("thisModel", "pagesCount", 10);
    for (const auto& choice : choices) {
        for (const auto& action : actions) {
            SCOPED_TRACE(std::string(action.action) + " from page " + std::to_string(choice.current + 1));
            // Set anew for each action, so that nothing an earlier one changed carries over.
            tab->setProperty("selection", choice.selection);
            tab->setProperty("currentIndex", choice.current);
            // Both quarter turns record the same method and every choice adds to it, so the test
            // checks for one call more, not for a total.
            const int before = ModelCalls(action.call).size();
            Call(action.helper, action.action, {7, "MENU"});
            // These two reach the model from the dialog's handler, so without an accepted dialog
            // there would be no call to check.
            if (action.asksForAFile) {
                QObject* dialog = Dialog("FileDialogCustom");
                Accept(dialog, "file:///docs/part.pdf");
                delete dialog;
            }
            const QVariantList calls = ModelCalls(action.call);
            ASSERT_EQ(calls.size(), before + 1);
            const QVariantList call = calls.last().toList();
            EXPECT_EQ(call.value(0).toInt(), 7);
            EXPECT_EQ(call.value(1).toList(), choice.chosen);
        }
        // The chosen pages are in ascending order, so the last is the highest: 5 for the selection
        // 5, 3, 4, and the blank page goes in at 6.
        EXPECT_EQ(Call("ModelHelper", "lastChosenPage").toInt(), choice.chosen.last().toInt());
        tab->setProperty("selection", choice.selection);
        tab->setProperty("currentIndex", choice.current);
        Call("ModelHelper", "addBlankPage", {7, "MENU"});
        EXPECT_EQ(ModelCalls("addBlankPage").last().toList().value(1).toInt(), choice.chosen.last().toInt() + 1);
    }
}

TEST_F(ScriptsTest, ExtractAndSaveAsImagesCompleteTheFileName) {
    engine.setStandInProperty("thisModel", "pagesCount", 10);
    tab->setProperty("selection", QVariantList{1});
    tab->setProperty("currentIndex", 1);
    Call("SaveHelper", "onExtractPages", {7, "MENU"});
    QObject* dialog = Dialog("FileDialogCustom");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("mode").toString(), "save");
    EXPECT_EQ(dialog->property("settings").toString(), "pdf");
    EXPECT_EQ(dialog->property("modality").toInt(), Qt::WindowModal);
    Accept(dialog, "file:///docs/part");
    delete dialog;

    // A second way to the same dialog and the same model call. The first name came without an
    // extension and this one has it; both must end as part.pdf, so the extension is added only
    // where it is missing.
    Call("ModelHelper", "extractPages", {7, "MENU"});
    dialog = Dialog("FileDialogCustom");
    Accept(dialog, "file:///docs/part.pdf");
    delete dialog;

    tab->setProperty("selection", QVariantList{0, 1});
    Call("ModelHelper", "savePagesToImages", {7, "MENU"});
    dialog = Dialog("FileDialogCustom");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("settings").toString(), "images");
    // For images the extension comes from the filter picked in the dialog: "page" becomes
    // page.jpg.
    dialog->setProperty("selectedFilterExtension", "jpg");
    Accept(dialog, "file:///pictures/page");

    EXPECT_EQ(ModelCalls("savePages"), (QVariantList{QVariantList{7, QVariantList{1}, "file:///docs/part.pdf"},
                                                     QVariantList{7, QVariantList{1}, "file:///docs/part.pdf"}}));
    EXPECT_EQ(ModelCalls("savePagesToImages"),
              (QVariantList{QVariantList{7, QVariantList{0, 1}, "file:///pictures/page.jpg"}}));
    // Saving as images leaves two entries, one for the action and one with the format, which is
    // known only once the dialog has been accepted.
    EXPECT_EQ(Tracked(), (QVariantList{QVariantList{"EXTRACT", "MENU"}, QVariantList{"EXTRACT", "MENU"},
                                       QVariantList{"SAVE_AS_IMAGE", "MENU"},
                                       QVariantList{"CONVERT_TO", "MENU", "jpg"}}));
    const QVariantList settings = engine.calls("settingsController");
    // Three dialogs were accepted. The last call belongs to the images, which have a folder
    // setting of their own.
    ASSERT_EQ(settings.size(), 3);
    EXPECT_EQ(settings.at(2).toList().value(0).toString(), "setImagesFolder");
}

TEST_F(ScriptsTest, NewPagesBecomeCurrentAndSelected) {
    // The first blank page goes after the last selected page, at 4 + 1 = 5. The second has no
    // selection to follow and goes after the current page, at 9 + 1 = 10.
    tab->setProperty("selection", QVariantList{2, 4});
    tab->setProperty("currentIndex", 4);
    Call("ModelHelper", "addBlankPage", {7, "SIDEBAR"});
    tab->setProperty("selection", QVariantList{});
    tab->setProperty("currentIndex", 9);
    Call("ModelHelper", "addBlankPage", {7, "SIDEBAR"});
    EXPECT_EQ(ModelCalls("addBlankPage"), (QVariantList{QVariantList{7, 5}, QVariantList{7, 10}}));
    EXPECT_EQ(tab->property("currentIndex").toInt(), 10);
    EXPECT_EQ(Property("selection"), QVariantList{10});

    // The append grows the ten-page document by three pages.
    engine.setStandInProperty("modelController", "appendedPages", 3);
    Call("ModelHelper", "appendFile", {7, "MENU"});
    QObject* dialog = Dialog("FileDialogCustom");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("mode").toString(), "openFiles");
    EXPECT_EQ(dialog->property("settings").toString(), "all");
    // Opening hands over a list even for a single file, since this mode lets several be chosen.
    Accept(dialog, QVariantList{"file:///a.pdf"});
    const QVariantList append = ModelCalls("appendFiles").value(0).toList();
    ASSERT_EQ(append.size(), 3);
    // The third argument is the index at which the new pages begin. Three pages from 10 on make
    // 10, 11 and 12 the selection, with the first of them current.
    EXPECT_EQ(append.at(1).toMap().value("method").toString(), "APPEND");
    EXPECT_EQ(append.at(2).toInt(), 10);
    EXPECT_EQ(tab->property("currentIndex").toInt(), 10);
    EXPECT_EQ(Property("selection"), (QVariantList{10, 11, 12}));
}

TEST_F(ScriptsTest, ComponentNotReadyIsLoggedAndDropped) {
    engine.setStandInProperty("thisModel", "pagesCount", 3);
    tab->setProperty("selection", QVariantList{1});
    // Leads the dialog's URL to a file that does not exist, so that its component ends in an error
    // and no question can be shown.
    engine.redirect("MessageDialog.qml", QUrl("qrc:/standins/dialogs/Missing.qml"));
    // Announced beforehand, because a warning that names the missing file would otherwise count as
    // unexpected.
    messages.expect("Missing.qml");
    Call("ModelHelper", "deletePages", {7, "MENU"});
    bool logged = false;
    for (const QString& message : messages.debugMessages()) {
        // The prefix and the file name have to stand in the same message; found in two different
        // ones they would prove nothing.
        logged = logged || (message.startsWith("Error: ") && message.contains("Missing.qml"));
    }
    EXPECT_TRUE(logged) << messages.debugMessages().join("\n").toStdString();
    // Without a question nobody has agreed to the deletion, so the model must not be called.
    EXPECT_TRUE(ModelCalls("deletePages").isEmpty());
}

}  // namespace
}  // namespace Zarvel::PDF::QML
