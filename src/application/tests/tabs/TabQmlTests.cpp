#include "TabsHarness.h"

#include <Foliandra/View/TabPageState.h>

#include <gtest/gtest.h>

#include <functional>

#include <QJSValue>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace Zarvel::PDF;
using UI::TabPageState;

namespace {

const QUrl kTabPage("qrc:/components/TabPageContent.qml");

// The engine becomes the parent and deletes the object, so callers must not. A failed load is
// recorded as a test failure and returns null.
QObject* MakeObject(QQmlEngine& engine, const char* file) {
    QQmlComponent component(&engine, QUrl(QString("qrc:/tabsTest/") + file));
    QObject* object = component.create();
    EXPECT_NE(object, nullptr) << component.errorString().toStdString();
    if (object)
        object->setParent(&engine);
    return object;
}

// Members are destroyed in reverse order, and that order matters: the dialogs go first, then the
// harness with the engine that created them, and the message guard last.
class TabQmlTest : public testing::Test {
protected:
    TabQmlTest() {
        for (const char* dialog : {"ErrorDialog.qml", "MessageDialog.qml", "FileDialogCustom.qml"})
            engine().redirect(dialog, QUrl(QString("qrc:/components/") + dialog));
        window = engine().standIn("applicationWindow");
        // Errors are shown by a page whose window is this owner, so pages made with the fixture's
        // window can show them unless a test changes the property.
        harness.windowsController->setProperty("owner", QVariant::fromValue(window));
    }

    Zarvel::Test::QmlTestEngine& engine() { return harness.engine; }

    // A tab page of the window (the start page without a model); the spy on its content loader
    // is connected before the page completes.
    struct Page {
        std::unique_ptr<QObject> root;
        std::unique_ptr<QQmlContext> context;
        std::unique_ptr<TabPageState> state;
        std::unique_ptr<QSignalSpy> startPageOpened;
        std::unique_ptr<QSignalSpy> contentViewOpened;
        // Needs a root, so MakePage calls it only after the creation has been checked.
        QObject* loader() const { return root->findChild<QObject*>("rootLayout"); }
    };
    // Pages of one test share the engine but not the context: the window, the state and the model
    // are set per page, which lets one test hold pages of several windows.
    Page MakePage(QObject* pageWindow, QObject* model = nullptr) {
        Page page;
        page.state = std::make_unique<TabPageState>();
        page.context = std::make_unique<QQmlContext>(engine().rootContext());
        page.context->setContextProperty("applicationWindow", pageWindow);
        page.context->setContextProperty("tabPageState", page.state.get());
        // Without a model the name is not set in this context at all, which differs from setting
        // it to null.
        if (model)
            page.context->setContextProperty("pagesModel", model);
        QQmlComponent component(&engine(), kTabPage);
        // beginCreate builds the objects but holds back their completion until completeCreate. The
        // spies are connected in that gap; connected later, they would miss signals sent during
        // completion, and a test that reads a count right after MakePage would see 0.
        page.root.reset(component.beginCreate(page.context.get()));
        EXPECT_TRUE(page.root) << component.errorString().toStdString();
        // The caller gets a page with a null root and null spies, which is why the tests assert on
        // root first.
        if (!page.root)
            return page;
        page.startPageOpened = std::make_unique<QSignalSpy>(page.loader(), SIGNAL(startPageOpened()));
        page.contentViewOpened = std::make_unique<QSignalSpy>(page.loader(), SIGNAL(contentViewOpened()));
        component.completeCreate();
        return page;
    }
    // Finds only windows that are direct children of the owner. A box that was closed but not
    // deleted still counts, so tests delete each box before they expect a new one.
    std::vector<QQuickWindow*> Dialogs(QObject* owner) const {
        std::vector<QQuickWindow*> dialogs;
        for (auto* dialog : owner->findChildren<QQuickWindow*>(QString(), Qt::FindDirectChildrenOnly))
            dialogs.push_back(dialog);
        return dialogs;
    }
    // The fixture keeps the dialog until the test ends, so callers use the returned pointer
    // without deleting it. Initial properties are in place before the dialog completes. A failed
    // load returns null, which callers check.
    QObject* CreateDialog(const char* file, const QVariantMap& properties) {
        QQmlComponent component(&engine(), QUrl(QString("qrc:/components/") + file));
        QObject* dialog = component.createWithInitialProperties(properties);
        EXPECT_NE(dialog, nullptr) << component.errorString().toStdString();
        dialogs.emplace_back(dialog);
        return dialog;
    }

    Zarvel::Test::QmlMessageGuard guard;
    Testing::TabsHarness harness;
    QObject* window = nullptr;
    std::vector<std::unique_ptr<QObject>> dialogs;
};

// A tab replaced before it was ever on screen (the first tab of a start with a file) never
// builds its start page.
TEST_F(TabQmlTest, AStartPageHasNoDocumentAndIsBuiltOnceItsTabIsShown) {
    Page page = MakePage(window);
    ASSERT_TRUE(page.root);
    EXPECT_EQ(page.root->property("documentId").toInt(), -1);
    // Two forms count as no model: a null variant, and a variant that holds a null object pointer.
    EXPECT_TRUE(page.root->property("currentModel").isNull() ||
                page.root->property("currentModel").value<QObject*>() == nullptr);
    EXPECT_EQ(Zarvel::Test::FindInItems(qobject_cast<QQuickItem*>(page.root.get()), "StartPageStandIn"), nullptr);
    EXPECT_EQ(page.startPageOpened->count(), 0);

    const std::unique_ptr<QQuickWindow> shown =
        Zarvel::Test::ShowInWindow(qobject_cast<QQuickItem*>(page.root.get()), {800, 600});
    // The start page may be built some time after the window is shown, so the test waits for the
    // signal, for 5 seconds at the longest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.startPageOpened->count() == 1; }, 5000));
    EXPECT_NE(Zarvel::Test::FindInItems(qobject_cast<QQuickItem*>(page.root.get()), "StartPageStandIn"), nullptr);
    EXPECT_EQ(page.contentViewOpened->count(), 0);
    // Hidden and shown again, the tab keeps the start page it built.
    shown->hide();
    shown->show();
    EXPECT_EQ(page.startPageOpened->count(), 1);
}

// While the files named at start are read, a tab on screen waits for the first of them to take
// its place; once they have been read or refused, it builds its start page.
TEST_F(TabQmlTest, AStartPageOnScreenWaitsForTheStartupFiles) {
    QObject* model = harness.modelController;
    // Set before the page is made, so the page does not get a moment on screen in which it could
    // build its start page.
    model->setProperty("openingStartupFiles", true);
    Page page = MakePage(window);
    ASSERT_TRUE(page.root);
    const std::unique_ptr<QQuickWindow> shown =
        Zarvel::Test::ShowInWindow(qobject_cast<QQuickItem*>(page.root.get()), {800, 600});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    // With the window exposed and pending events handled, a count of 0 means that the page holds
    // back, not that it has had no chance to build yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(page.startPageOpened->count(), 0);

    model->setProperty("openingStartupFiles", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.startPageOpened->count() == 1; }, 5000));
    EXPECT_NE(Zarvel::Test::FindInItems(qobject_cast<QQuickItem*>(page.root.get()), "StartPageStandIn"), nullptr);
}

TEST_F(TabQmlTest, ADocumentPageShowsItsDocument) {
    QObject* model = MakeObject(engine(), "DocumentModel.qml");
    Page page = MakePage(window, model);
    ASSERT_TRUE(page.root);
    EXPECT_EQ(page.root->property("documentId").toInt(), 7);
    // The content opens during completion, so the count is already 1 with no window shown and no
    // wait.
    EXPECT_EQ(page.contentViewOpened->count(), 1);
    EXPECT_EQ(page.startPageOpened->count(), 0);
}

TEST_F(TabQmlTest, EnteringTextModeLeavesHighlightingOnce) {
    QObject* model = MakeObject(engine(), "DocumentModel.qml");
    Page page = MakePage(window, model);
    ASSERT_TRUE(page.root);
    // Highlighting is switched on before the spy and the cleared record below, so that these see
    // only what the change to text mode causes.
    page.state->setAnnotationMode(TabPageState::AnnotationMode::AddHighlight);
    QSignalSpy sideBar(page.loader(), SIGNAL(changeSideBarState(QVariant)));
    // Drops the calls recorded while the page was built and highlighting was set; the length of 1
    // checked below then belongs to the mode switch alone.
    model->setProperty("calls", QVariantList());
    page.state->setEditMode(TabPageState::EditMode::AddText);
    EXPECT_EQ(page.state->annotationMode(), TabPageState::AnnotationMode::None);
    EXPECT_EQ(page.state->editMode(), TabPageState::EditMode::AddText);
    EXPECT_EQ(model->property("calls").value<QJSValue>().property("length").toInt(), 1);
    // Asserted because last() needs at least one entry. Earlier side bar changes are allowed, and
    // only the final one is compared.
    ASSERT_FALSE(sideBar.isEmpty());
    EXPECT_EQ(sideBar.last().at(0).toInt(), 1);  // the text side bar
}

TEST_F(TabQmlTest, AppendErrorShortensLongPathsAndShowsThemLiterally) {
    Page page = MakePage(window);
    ASSERT_TRUE(page.root);
    struct Case {
        QString path;
        QString shown;
    };
    const QString forty = "file:///home/user/documents/abcdefgh.pdf";
    const QString fortyOne = "file:///home/user/documents/abcdefghi.pdf";
    ASSERT_EQ(forty.size(), 40);
    for (const Case& c : {Case{forty, forty}, Case{fortyOne, fortyOne.left(30) + "...pdf"},
                          Case{"file:///<img src=x>.pdf", "file:///&lt;img src=x&gt;.pdf"}}) {
        QMetaObject::invokeMethod(harness.modelController, "appendError", Q_ARG(QString, c.path));
        const auto shown = Dialogs(window);
        ASSERT_EQ(shown.size(), 1u) << c.path.toStdString();
        // The box reads its text as styled text, so the <br> breaks the line while the brackets of
        // a path must arrive escaped to be seen as characters.
        EXPECT_EQ(shown[0]->property("descriptionText").toString(), "Could not open the file.<br>" + c.shown);
        EXPECT_EQ(shown[0]->size(), QSize(502, 158));
        // Closing goes on with the files not yet opened.
        shown[0]->close();
        // A closed box is still a child of the window; left there, the next pass would find two.
        delete shown[0];
    }
    EXPECT_EQ(engine().calls("modelController").size(), 0);  // the test kit's recorder is not ours
    // One recorded call for each of the three cases in the loop.
    EXPECT_EQ(harness.modelController->property("calls").value<QJSValue>().property("length").toInt(), 3);
}

TEST_F(TabQmlTest, OneBoxNamesEveryUnreadableFileAndAnswersItsKeys) {
    Page page = MakePage(window);
    // Key_unknown is not pressed: it marks the pass that uses the OK button instead of the
    // keyboard.
    ASSERT_TRUE(page.root);
    // OK, Return, Enter, Space and Escape each close the box.
    for (const Qt::Key key : {Qt::Key_unknown, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
        const QVariantList files = {"/docs/gone a.pdf", "/docs/<b>gone</b>.pdf"};
        QMetaObject::invokeMethod(harness.modelController, "appendErrors", Q_ARG(QVariant, files));
        const auto shown = Dialogs(window);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->property("descriptionText").toString(),
                  "Could not open these files:<br>/docs/gone a.pdf, /docs/&lt;b&gt;gone&lt;/b&gt;.pdf");
        // Connected before the button or the key is used, since the closing signal is sent while
        // that input is handled.
        QSignalSpy closing(shown[0], SIGNAL(closing(QQuickCloseEvent*)));
        if (key == Qt::Key_unknown) {
            // The button lies among the visual children, not the object children.
            std::function<QQuickItem*(QQuickItem*)> find = [&find](QQuickItem* at) -> QQuickItem* {
                if (at->objectName() == "okButton")
                    return at;
                // Searches depth first and stops at the first match. The lambda calls itself
                // through the std::function, which is why it captures that by reference.
                for (QQuickItem* child : at->childItems()) {
                    if (QQuickItem* found = find(child))
                        return found;
                }
                return nullptr;
            };
            QQuickItem* ok = find(shown[0]->contentItem());
            ASSERT_NE(ok, nullptr);
            // Emits the button's signal directly, so the pass depends neither on the button's
            // position nor on mouse delivery.
            QMetaObject::invokeMethod(ok, "clicked");
        } else {
            // The box asks to be the active window when it shows.
            ASSERT_TRUE(QTest::qWaitForWindowActive(shown[0]));
            QTest::keyClick(shown[0], key);
        }
        // Exactly one: a key handled by both the button and the window would close the box twice.
        EXPECT_EQ(closing.count(), 1) << key;
        delete shown[0];
    }
}

TEST_F(TabQmlTest, ExactlyOneTabOfTheOwningWindowShowsAnError) {
    QObject* other = MakeObject(engine(), "DocumentModel.qml");  // any object serves as a window
    Page inOther = MakePage(other);
    Page shown = MakePage(window);
    Page hidden = MakePage(window);
    // Of the three pages only one meets both conditions. The first belongs to a window that is not
    // the owner, and this one is not the active view of its window.
    hidden.state->setIsActiveView(false);
    ASSERT_TRUE(inOther.root && shown.root && hidden.root);
    // The whole list travels as one QVariant. As the texts below show, its entries become lines
    // joined by <br>, with markup in them escaped.
    const auto tellOpenFailures = [&](const QStringList& lines) {
        QMetaObject::invokeMethod(harness.modelController, "openFailuresReported",
                                  Q_ARG(QVariant, QVariant::fromValue(lines)));
    };
    tellOpenFailures({"Could not open the file.", "a.pdf", "<b>damaged</b>"});
    const auto dialogs = Dialogs(window);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->property("descriptionText").toString(),
              "Could not open the file.<br>a.pdf<br>&lt;b&gt;damaged&lt;/b&gt;");
    EXPECT_TRUE(Dialogs(other).empty());
    // Open errors told while their box is open go into it: no box on top of it.
    tellOpenFailures({"Could not open these files:", "a.pdf: damaged", "b.pdf: gone"});
    ASSERT_EQ(Dialogs(window).size(), 1u);
    // Read through the old pointer on purpose: the same box is still there, and its text was
    // replaced rather than extended.
    EXPECT_EQ(dialogs[0]->property("descriptionText").toString(),
              "Could not open these files:<br>a.pdf: damaged<br>b.pdf: gone");
    // 158 is the height the box has for one short path, as the test of appendError checks.
    EXPECT_GT(dialogs[0]->height(), 158) << "the box did not grow with its lines";
    // Once closed, the next errors get a box of their own.
    dialogs[0]->close();
    // The pointer in dialogs is dead from here on, so the checks below ask for the list again.
    delete dialogs[0];
    tellOpenFailures({"Could not open the file.", "c.pdf", "gone"});
    ASSERT_EQ(Dialogs(window).size(), 1u) << "the closed box took the next errors";

    // No owner at all (nothing was ever active): no tab shows it.
    harness.windowsController->setProperty("owner", QVariant::fromValue<QObject*>(nullptr));
    // The box for c.pdf is still open, so a count of 1 afterwards means that no further box was
    // added.
    QMetaObject::invokeMethod(harness.modelController, "printError");
    EXPECT_EQ(Dialogs(window).size(), 1u);
}

TEST_F(TabQmlTest, TabsOfTheActiveWindowDimWhileAMergeWindowIsOpen) {
    QQmlComponent otherWindow(&engine(), QUrl("qrc:/standins/ApplicationWindow.qml"));
    std::unique_ptr<QObject> background(otherWindow.create());
    ASSERT_TRUE(background);
    // Both windows exist at once and differ in this property, which decides whose pages dim.
    background->setProperty("active", false);
    Page active = MakePage(window);
    Page inBackground = MakePage(background.get());
    ASSERT_TRUE(active.root && inBackground.root);
    const auto darkening = [](const Page& page) { return page.root->findChild<QObject*>("tabPageDarkening"); };
    // Reads the effect's value rather than pixels: 0 is undimmed and -0.4 is dimmed.
    const auto brightness = [&darkening](const Page& page) { return darkening(page)->property("brightness").toDouble(); };
    // Undimmed, the effect is not drawn: it would render the whole page again in every frame.
    EXPECT_FALSE(darkening(active)->property("visible").toBool());
    QMetaObject::invokeMethod(harness.windowsController, "mergeWindowShown");
    EXPECT_DOUBLE_EQ(brightness(active), -0.4);
    EXPECT_TRUE(darkening(active)->property("visible").toBool());
    // The tests' software scene draws no shader effect: in a window, the cover dims in its place.
    const std::unique_ptr<QQuickWindow> shown =
        Zarvel::Test::ShowInWindow(qobject_cast<QQuickItem*>(active.root.get()), {800, 600});
    const auto* cover = active.root->findChild<QQuickItem*>("tabPageDarkeningCover");
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->isVisible());
    // The cover's opacity of 0.4 matches the effect's brightness of -0.4, so either way of dimming
    // is set to the same strength.
    EXPECT_DOUBLE_EQ(cover->opacity(), 0.4);
    EXPECT_DOUBLE_EQ(brightness(inBackground), 0.0);
    EXPECT_FALSE(darkening(inBackground)->property("visible").toBool());
    // The focus is lost before the closing is reported. The page must therefore undim even though
    // its window is no longer the active one at that moment.
    window->setProperty("active", false);  // the merge window takes the focus
    QMetaObject::invokeMethod(harness.windowsController, "mergeWindowClosing");
    EXPECT_DOUBLE_EQ(brightness(active), 0.0);
    EXPECT_FALSE(darkening(active)->property("visible").toBool());
    EXPECT_FALSE(cover->isVisible());
    window->setProperty("active", true);
}

TEST_F(TabQmlTest, ABalloonNearTheRightEdgeMovesInAndStillPointsAtItsPoint) {
    Page page = MakePage(window);
    ASSERT_TRUE(page.root);
    auto* tip = page.root->findChild<QObject*>("mainToolTip");
    tip->setProperty("type", "balloon");
    // After the text come the point to show, x 1190 and y 410, and then the control's top and
    // bottom, 400 and 430.
    QMetaObject::invokeMethod(tip, "showToolTip", Q_ARG(QVariant, "Rotate the page"), Q_ARG(QVariant, 1190),
                              Q_ARG(QVariant, 410), Q_ARG(QVariant, 400), Q_ARG(QVariant, 430));
    EXPECT_TRUE(tip->property("visible").toBool());
    auto* balloon = page.root->findChild<QQuickItem*>("balloonToolTip");
    ASSERT_NE(balloon, nullptr);
    EXPECT_DOUBLE_EQ(balloon->x() + balloon->width(), 1200);  // the stand-in window is 1200 wide
    EXPECT_FALSE(balloon->property("customArrowPosition").toBool());
    // The arrow is measured from the balloon's left edge. A balloon 200 wide would start at 1000,
    // and its arrow at 190 would still meet the point at 1190.
    EXPECT_DOUBLE_EQ(balloon->property("arrowPosX").toDouble(), 1190 - balloon->x());
    // The balloon ends at the top of the control, so it lies above it.
    EXPECT_DOUBLE_EQ(balloon->y() + balloon->height(), 400);

    // The same tip is shown again without being hidden first, now at x 600, well away from the
    // edges; the flag read below must change with it.
    QMetaObject::invokeMethod(tip, "showToolTip", Q_ARG(QVariant, "Rotate the page"), Q_ARG(QVariant, 600),
                              Q_ARG(QVariant, 410), Q_ARG(QVariant, 400), Q_ARG(QVariant, 430));
    EXPECT_TRUE(balloon->property("customArrowPosition").toBool());
    QMetaObject::invokeMethod(tip, "hideToolTip");
    EXPECT_FALSE(tip->property("visible").toBool());
}

// A plain tip opens below the control the mouse rests on, or above it at the window's bottom,
// and never covers it.
TEST_F(TabQmlTest, APlainTipStaysClearOfItsControl) {
    Page page = MakePage(window);
    ASSERT_TRUE(page.root);
    auto* tip = page.root->findChild<QObject*>("mainToolTip");
    tip->setProperty("type", "simple");
    struct Case {
        int mouseX, mouseY, controlTop, controlBottom;
        bool below;
    };
    // The first two cases put the mouse near the right and left edges, below a control that spans
    // 16 to 64. The third control spans 770 to 800, which leaves no room under it, so the tip has
    // to open above.
    for (const Case& c : {Case{1150, 40, 16, 64, true}, Case{20, 60, 16, 64, true}, Case{600, 790, 770, 800, false}}) {
        SCOPED_TRACE(c.controlTop);
        QMetaObject::invokeMethod(tip, "showToolTip", Q_ARG(QVariant, "My Profile"), Q_ARG(QVariant, c.mouseX),
                                  Q_ARG(QVariant, c.mouseY), Q_ARG(QVariant, c.controlTop),
                                  Q_ARG(QVariant, c.controlBottom));
        auto* box = page.root->findChild<QQuickItem*>("simpleToolTip");
        ASSERT_NE(box, nullptr);
        if (c.below) {
            // The tip may keep a gap or touch the control's edge, but must not overlap it: in the
            // first two cases its top is at 64 or lower on the screen.
            EXPECT_GE(box->y(), c.controlBottom);
        } else {
            EXPECT_LE(box->y() + box->height(), c.controlTop);
        }
        EXPECT_GE(box->x(), 0);
        EXPECT_LE(box->x() + box->width(), 1200);
    }
}

TEST_F(TabQmlTest, ErrorDialogSizes) {
    QObject* small = CreateDialog("ErrorDialog.qml", {{"descriptionText", "x"}});
    QObject* large = CreateDialog("ErrorDialog.qml", {{"descriptionText", "x"}, {"dialogType", 0}});
    ASSERT_TRUE(small && large);
    // The two dialogs differ only in dialogType: leaving it out gives a height of 140, and 0 gives
    // 158, the height of the boxes that the pages open.
    for (auto [dialog, height] : {std::pair<QObject*, int>{small, 140}, {large, 158}}) {
        auto* window = qobject_cast<QQuickWindow*>(dialog);
        EXPECT_EQ(window->size(), QSize(502, height));
        // Equal minimum and maximum sizes keep the user from resizing the box.
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
        EXPECT_EQ(window->modality(), Qt::ApplicationModal);
        EXPECT_TRUE(window->isVisible());
    }
    auto* description = small->findChild<QObject*>("description");
    // This format is what turns the <br> between lines into line breaks, and why pages escape file
    // names before they pass them on.
    EXPECT_EQ(description->property("textFormat").toInt(), 4);  // Text.StyledText
}

TEST_F(TabQmlTest, MessageDialogButtonsAndHandlers) {
    QObject* okCancel = CreateDialog("MessageDialog.qml", {{"messageText", "?"}, {"visibleButtons", "OkCancel"}});
    // An empty button list is a valid setting and hides all three buttons checked below.
    QObject* none = CreateDialog("MessageDialog.qml", {{"messageText", "?"}, {"visibleButtons", ""}});
    ASSERT_TRUE(okCancel && none);
    const auto visible = [](QObject* dialog, const char* button) {
        return dialog->findChild<QQuickItem*>(button)->isVisible();
    };
    EXPECT_TRUE(visible(okCancel, "okButton"));
    EXPECT_TRUE(visible(okCancel, "cancelButton"));
    EXPECT_FALSE(visible(okCancel, "noButton"));
    for (const char* button : {"okButton", "cancelButton", "noButton"})
        EXPECT_FALSE(visible(none, button)) << button;
    // Unlike the error box, this one shows its message as it stands, so markup in it needs no
    // escaping.
    EXPECT_EQ(okCancel->findChild<QObject*>("message")->property("textFormat").toInt(), 0);  // Text.PlainText

    // The OK handler runs once and the box closes; the close box runs no handler.
    QObject* counted = CreateDialog("MessageDialog.qml", {{"visibleButtons", "Ok"}});
    ASSERT_TRUE(counted);
    // The count is a property of the function itself, so the handle kept here can read it after
    // the dialog has called the handler.
    QJSValue counter = engine().evaluate("(function() { var f = function() { f.count++ }; f.count = 0; return f })()");
    counted->setProperty("okHandler", QVariant::fromValue(counter));
    QMetaObject::invokeMethod(counted->findChild<QObject*>("okButton"), "clicked");
    EXPECT_EQ(counter.property("count").toInt(), 1);
    EXPECT_FALSE(qobject_cast<QQuickWindow*>(counted)->isVisible());
    QObject* closed = CreateDialog("MessageDialog.qml", {{"visibleButtons", "Ok"}});
    QJSValue untouched = engine().evaluate("(function() { var f = function() { f.count++ }; f.count = 0; return f })()");
    closed->setProperty("okHandler", QVariant::fromValue(untouched));
    // Closes the window itself instead of using a button, so the handler set above must stay at 0.
    qobject_cast<QQuickWindow*>(closed)->close();
    EXPECT_EQ(untouched.property("count").toInt(), 0);
}

TEST_F(TabQmlTest, MessageDialogAnswersItsKeys) {
    // The fields ok and cancel are the number of times each handler is expected to run for the
    // key.
    struct Case {
        const char* buttons;
        Qt::Key key;
        int ok;
        int cancel;
    };
    // Escape without a Cancel button is the close box: no handler runs.
    for (const Case& c : {Case{"OkCancel", Qt::Key_Return, 1, 0}, Case{"OkCancel", Qt::Key_Enter, 1, 0},
                          Case{"OkCancel", Qt::Key_Space, 1, 0}, Case{"OkCancel", Qt::Key_Escape, 0, 1},
                          Case{"Ok", Qt::Key_Escape, 0, 0}, Case{"Cancel", Qt::Key_Return, 0, 0}}) {
        auto* dialog = qobject_cast<QQuickWindow*>(CreateDialog("MessageDialog.qml", {{"visibleButtons", c.buttons}}));
        ASSERT_NE(dialog, nullptr);
        // Both handlers close over one object, so a single handle reads both counts and shows if
        // the wrong one ran. A fresh object for each case keeps counts from carrying over.
        QJSValue counters = engine().evaluate(
            "(function() { var c = {ok: 0, cancel: 0}; c.okf = function() { c.ok++ };"
            " c.cancelf = function() { c.cancel++ }; return c })()");
        dialog->setProperty("okHandler", QVariant::fromValue(counters.property("okf")));
        dialog->setProperty("cancelHandler", QVariant::fromValue(counters.property("cancelf")));
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog)) << c.buttons << " " << c.key;
        QTest::keyClick(dialog, c.key);
        EXPECT_EQ(counters.property("ok").toInt(), c.ok) << c.buttons << " " << c.key;
        EXPECT_EQ(counters.property("cancel").toInt(), c.cancel) << c.buttons << " " << c.key;
        // The box stays open only if no handler ran and the key was not Escape. Return with a lone
        // Cancel button leaves it visible; Escape with a lone OK button runs nothing, yet closes
        // it.
        EXPECT_EQ(dialog->isVisible(), c.ok + c.cancel == 0 && c.key != Qt::Key_Escape) << c.buttons << " " << c.key;
    }
}

TEST_F(TabQmlTest, FileDialogPresetsModesAndFilters) {
    QObject* dialog = CreateDialog("FileDialogCustom.qml", {});
    ASSERT_TRUE(dialog);
    // The filters do not follow the order of this text: PNG comes before JPG, and each format
    // brings its other spellings, such as *.jpg for jpeg and *.tif for tiff.
    QMetaObject::invokeMethod(dialog, "setFormat", Q_ARG(QVariant, "jpeg, png, bmp, tiff"));
    const QStringList filters = dialog->property("nameFilters").toStringList();
    EXPECT_EQ(filters, (QStringList{"All supported images (*.png *.bmp *.jpeg *.jpg *.tiff *.tif)", "PNG (*.png)",
                                    "JPG, JPEG (*.jpg *.jpeg)", "BMP (*.bmp)", "TIFF (*.tiff *.tif)"}));
    // The entry that combines all formats comes first and is selected from the start.
    EXPECT_EQ(dialog->property("selectedNameFilter").toString(), filters.first());

    dialog->setProperty("selectedNameFilter", "JPG, JPEG (*.jpg *.jpeg)");
    QVariant extension;
    QMetaObject::invokeMethod(dialog, "getSelectedFilterExtension", Q_RETURN_ARG(QVariant, extension));
    // This filter names two extensions, and the answer is an empty string plus one log entry
    // rather than a choice between them.
    EXPECT_EQ(extension.toString(), "");
    const QVariantList logged = engine().calls("guiLogsController");
    ASSERT_EQ(logged.size(), 1);
    // The message is the second recorded argument. value(1) gives an empty variant if the entry is
    // shorter, so the comparison fails instead of reading past the end.
    EXPECT_EQ(logged[0].toList().value(1).toString(), "Error: Unknown selectedNameFilter=JPG, JPEG (*.jpg *.jpeg)");
    // The dialog is reused: this call replaces the image filters and the selection, so the same
    // question now gets an extension.
    QMetaObject::invokeMethod(dialog, "setPdfDocumentsSettings");
    QMetaObject::invokeMethod(dialog, "getSelectedFilterExtension", Q_RETURN_ARG(QVariant, extension));
    EXPECT_EQ(extension.toString(), "pdf");

    QMetaObject::invokeMethod(dialog, "setModeSaveFile");
    EXPECT_EQ(dialog->property("title").toString(), "Save File");
    EXPECT_FALSE(dialog->property("selectExisting").toBool());
    // Switches the same dialog from saving to opening, so the properties set for saving must not
    // linger.
    QMetaObject::invokeMethod(dialog, "setModeOpenFiles");
    EXPECT_EQ(dialog->property("title").toString(), "Open File");
    EXPECT_TRUE(dialog->property("selectMultiple").toBool());

    // Accepts a true array or any object with a length, because a list handed over from QML need
    // not be a real JavaScript array.
    QJSValue received = engine().evaluate("(function() { var f = function(v) { f.isList = Array.isArray(v) || "
                                          "(typeof v === 'object' && v.length !== undefined) }; return f })()");
    dialog->setProperty("onAcceptedHandler", QVariant::fromValue(received));
    // Emits the signal without a file having been chosen, so only the kind of the handler's
    // argument is checked, not its content.
    QMetaObject::invokeMethod(dialog, "accepted");
    EXPECT_TRUE(received.property("isList").toBool());
}

}  // namespace
