#include <Foliandra/WebServicesController/AccountGuiController.h>
#include <QmlTestSupport/QmlTestKit.h>

#include <gtest/gtest.h>

#include <functional>

#include <QCursor>
#include <QDirIterator>
#include <QQmlComponent>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QtQml/qqml.h>

namespace Zarvel::PDF::QML {
namespace {

class ControlsTest : public ::testing::Test {
protected:
    // Wraps the body in a 300 by 200 item and shows it. A second call replaces the scene, so
    // pointers found in the earlier one are no longer valid.
    QQuickItem* Show(const QByteArray& body) {
        const QByteArray qml = "import QtQuick 2.12\nimport \"commonElements\"\nimport \"elements\"\n"
                               "Item { width: 300; height: 200\n" + body + "\n}\n";
        // The URL puts the snippet into qrc:/components, against which the two folder imports are
        // resolved.
        root.reset(qobject_cast<QQuickItem*>(engine.createFromText(qml, {}, QUrl("qrc:/components/Gallery.qml"))));
        // ASSERT macros work only in functions that return void, so this records the failure and
        // the branch below keeps a null root out of the window.
        EXPECT_NE(root, nullptr);
        if (root) {
            window = Zarvel::Test::ShowInWindow(root.get(), {300, 200});
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        return root.get();
    }
    // Searches below root, not root itself, and gives null when nothing has the name. Show must
    // have succeeded before.
    QQuickItem* Find(const char* name) const { return root->findChild<QQuickItem*>(name); }

    // Members are destroyed in reverse order: the window, the item, the engine that created it and
    // last the guard, which is therefore still there for messages from the teardown.
    Zarvel::Test::QmlMessageGuard messages;
    Zarvel::Test::QmlTestEngine engine;
    std::unique_ptr<QQuickItem> root;
    std::unique_ptr<QQuickWindow> window;
};

// Each step lays a stronger state over the one before: hover wins over checked, pressed over
// hover, and disabled over the pointer that still rests on the button.
TEST_F(ControlsTest, StyledButtonIconAndColoursFollowItsState) {
    Show(R"(
property int clicks: 0
StyledButton {
    objectName: "button"; x: 10; y: 10; width: 60; height: 30
    resSource: "close"; text: "Close"
    defaultTextColor: "#000001"; hoveredTextColor: "#000002"; pressedTextColor: "#000003"; disabledTextColor: "#000004"
    defaultBackgroundColor: "#100000"; hoveredBackgroundColor: "#200000"
    pressedBackgroundColor: "#300000"; disabledBackgroundColor: "#400000"
    onClicked: clicks++
}
)");
    QQuickItem* button = Find("button");
    ASSERT_NE(button, nullptr);
    // The state is part of the icon's file name: "close" while hovered is expected as
    // close_hover.png.
    const auto expect = [&](const char* state, const char* text, const char* background) {
        EXPECT_EQ(button->property("iconSource").toString(), QString("qrc:/res/close_%1.png").arg(state)) << state;
        EXPECT_EQ(button->property("currentTextColor").value<QColor>(), QColor(text)) << state;
        EXPECT_EQ(button->property("currentBackgroundColor").value<QColor>(), QColor(background)) << state;
    };
    expect("normal", "#000001", "#100000");
    button->setProperty("checkable", true);
    button->setProperty("checked", true);
    // Being checked changes the icon alone; the colours stay the default ones.
    expect("active", "#000001", "#100000");

    // The middle of the button: 10 + 60 / 2 across and 10 + 30 / 2 down.
    const QPoint centre(40, 25);
    QTest::mouseMove(window.get(), centre);
    // The hover may take effect a little after the move, so it is waited for before the icon and
    // colours are compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->property("hovered").toBool(); }, 3000));
    expect("hover", "#000002", "#200000");
    QTest::mousePress(window.get(), Qt::LeftButton, {}, centre);
    expect("pressed", "#000003", "#300000");
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(root->property("clicks").toInt(), 1);

    // fakeDisabled changes only the looks, while setEnabled(false) really disables the item. It is
    // taken back first, so that the last check sees the real one by itself.
    button->setProperty("fakeDisabled", true);
    expect("disabled", "#000004", "#400000");
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(root->property("clicks").toInt(), 2) << "a fake-disabled button still clicks";
    button->setProperty("fakeDisabled", false);
    button->setEnabled(false);
    expect("disabled", "#000004", "#400000");
}

// A button clicks as a Controls 1 button did: on a release over it, toggling a checkable one,
// by Space while it has the focus, and not while it is disabled.
TEST_F(ControlsTest, StyledButtonClicksOnAReleaseOverItAndOnSpace) {
    const QPoint inside(40, 25);
    // Still within the 300 by 200 window, but off the button, which spans 10 to 70 across and 10
    // to 40 down.
    const QPoint outside(200, 150);
    const struct {
        const char* name;
        bool checkable;
        bool enabled;
        // Window and button are passed in because each case shows a new scene after this table has
        // been built.
        std::function<void(QQuickWindow*, QQuickItem*)> act;
        int clicks;
        bool checked;
    } cases[] = {
        {"a click", false, true, [&](QQuickWindow* w, QQuickItem*) { QTest::mouseClick(w, Qt::LeftButton, {}, inside); }, 1, false},
        {"a press dragged off before the release", false, true,
         [&](QQuickWindow* w, QQuickItem*) {
             QTest::mousePress(w, Qt::LeftButton, {}, inside);
             QTest::mouseMove(w, outside);
             QTest::mouseRelease(w, Qt::LeftButton, {}, outside);
         },
         0, false},
        {"a click on a checkable one", true, true,
         [&](QQuickWindow* w, QQuickItem*) { QTest::mouseClick(w, Qt::LeftButton, {}, inside); }, 1, true},
        {"Space with the focus", true, true,
         [](QQuickWindow* w, QQuickItem* b) {
             // Key events go to the item with the active focus, so without this Space would not
             // reach the button.
             b->forceActiveFocus();
             QTest::keyClick(w, Qt::Key_Space);
         },
         1, true},
        {"a click on a disabled one", true, false,
         [&](QQuickWindow* w, QQuickItem*) { QTest::mouseClick(w, Qt::LeftButton, {}, inside); }, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Show(R"(
property int clicks: 0
StyledButton { objectName: "button"; x: 10; y: 10; width: 60; height: 30; text: "Go"; onClicked: clicks++ }
)");
        QQuickItem* button = Find("button");
        ASSERT_NE(button, nullptr);
        button->setProperty("checkable", c.checkable);
        button->setEnabled(c.enabled);
        c.act(window.get(), button);
        EXPECT_EQ(root->property("clicks").toInt(), c.clicks);
        EXPECT_EQ(button->property("checked").toBool(), c.checked);
        // No gesture may leave the button down; the drag that ends outside is the likeliest to do
        // so.
        EXPECT_FALSE(button->property("pressed").toBool());
    }
}

TEST_F(ControlsTest, MissingIconFailsThroughTheWarningCheck) {
    Show(R"(StyledButton { resSource: "noSuchIcon"; width: 30; height: 30 })");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.unexpected().isEmpty(); }, 3000));
    EXPECT_TRUE(messages.unexpected().join("\n").contains("noSuchIcon_normal.png"));
    // The warning was the expected result here, so it is removed and not left among the guard's
    // unexpected messages when the test ends.
    messages.clear();
}

class ToolTipTest : public ControlsTest {
protected:
    void SetUp() override {
        // Parks the cursor away from the control, so that no delay can start before a test moves
        // it there.
        QCursor::setPos(0, 0);
        Show(R"(
Item { x: 40; y: 30; width: 100; height: 50
    Item { objectName: "control"; x: 10; y: 5; width: 60; height: 30
        ToolTip { objectName: "tip"; text: "Rotate"; type: "baloon" } } }
)");
    }
    // A recorded call is a list that begins with the method's name, and mid(1) leaves its
    // arguments. They are wrapped in a QVariant because appending a list to a list would merge the
    // items instead of nesting them.
    QVariantList Shows() {
        QVariantList shows;
        for (const QVariant& call : engine.calls("mainToolTip")) {
            if (call.toList().value(0) == "showToolTip") {
                shows << QVariant(call.toList().mid(1));
            }
        }
        return shows;
    }
    // The window is at (100, 100); the control at (50, 35) in it, 30 high.
    static QPoint Global(int x, int y) { return {150 + x, 135 + y}; }
};

TEST_F(ToolTipTest, ShowsAfterTheDelayAtTabCoordinatesAndHidesOnLeave) {
    QElapsedTimer clock;
    QCursor::setPos(Global(5, 5));
    clock.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Shows().isEmpty(); }, 3000));
    // Only a lower bound is checked, since a busy machine may show the tip later.
    EXPECT_GE(clock.elapsed(), 450);
    // The control's corner is at (50, 35), so the cursor is at 50 + 5 = 55 and 35 + 5 = 40 in the
    // window. The last two numbers are the control's top, 35, and its bottom, 35 + 30 = 65.
    EXPECT_EQ(Shows().value(0).toList(), (QVariantList{"Rotate", 55, 40, 35, 65}));
    EXPECT_EQ(engine.standIn("mainToolTip")->property("type").toString(), "baloon");

    // This is (250, 135) in the window: off the control and its parent, yet still inside the
    // window.
    QCursor::setPos(Global(200, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.standIn("mainToolTip")->property("shown").toBool(); }, 3000));
}

TEST_F(ToolTipTest, MovingRestartsTheDelay) {
    QElapsedTimer clock;
    QCursor::setPos(Global(5, 5));
    clock.start();
    QTest::qWait(300);
    QCursor::setPos(Global(20, 10));
    // The delay is measured from the move. A timer that had not been restarted would already have
    // 300 ms behind it and would end too early for the check below.
    const qint64 moved = clock.elapsed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Shows().isEmpty(); }, 3000));
    EXPECT_GE(clock.elapsed() - moved, 400);
    // The tip uses the last position, 50 + 20 and 35 + 10, not the one where the cursor first came
    // in.
    EXPECT_EQ(Shows().value(0).toList(), (QVariantList{"Rotate", 70, 45, 35, 65}));
}

// A name's tip stays clear of its whole row, the path line under the name included.
TEST_F(ToolTipTest, ATipToldToClearAnItemClearsItsTopAndBottom) {
    Show(R"(
Item { id: row; x: 40; y: 30; width: 200; height: 66
    Item { x: 10; y: 5; width: 60; height: 20
        ToolTip { text: "Name"; clearOf: row } } }
)");
    QCursor::setPos(Global(5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Shows().isEmpty(); }, 3000));
    // Top and bottom come from the row, 30 and 30 + 66 = 96, in place of the inner item's 35 and
    // 55. The cursor's own position is passed on as before.
    EXPECT_EQ(Shows().value(0).toList(), (QVariantList{"Name", 55, 40, 30, 96}));
}

TEST_F(ToolTipTest, EmptyTextNeverShows) {
    Find("tip")->setProperty("text", "");
    QCursor::setPos(Global(5, 5));
    // Nothing tells that a tip will not come, so the test sits out the full 900 ms, twice the
    // least delay expected of a tip with text.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !Shows().isEmpty(); }, 900));
}

TEST_F(ControlsTest, LoaderAnimatesOnlyWhileVisible) {
    Show(R"(Item { width: 100; height: 100; ZarvelLogoLoader { objectName: "loader" } })");
    QQuickItem* loader = Find("loader");
    ASSERT_NE(loader, nullptr);
    QObject* animation = loader->findChild<QObject*>("dotAnimation");
    ASSERT_NE(animation, nullptr);
    const auto dots = [&] {
        QStringList colors;
        for (QQuickItem* dot : loader->childItems())
            colors << dot->property("color").value<QColor>().name();
        return colors;
    };
    // Each dot starts at a blue of its own and has the next one a quarter of the cycle later.
    EXPECT_EQ(dots(), (QStringList{"#1c73e8", "#bfd7f8", "#8cb7f2", "#4088ea"}));
    // One step of phase is a quarter of the cycle: each dot takes the colour of the next and the
    // last takes the first one's. No events are processed between setting and reading, so the
    // running animation cannot interfere.
    loader->setProperty("phase", 1.0);
    EXPECT_EQ(dots(), (QStringList{"#bfd7f8", "#8cb7f2", "#4088ea", "#1c73e8"}));
    // Between 3 and 4 the first dot blends from #4088ea back to its starting #1c73e8. Halfway, red
    // is (64 + 28) / 2 = 46, with 1 allowed for rounding.
    loader->setProperty("phase", 3.5);
    const QColor halfway(dots().value(0));
    EXPECT_NEAR(halfway.red(), (0x40 + 0x1C) / 2.0, 1);
    EXPECT_NEAR(halfway.green(), (0x88 + 0x73) / 2.0, 1);
    EXPECT_NEAR(halfway.blue(), (0xEA + 0xE8) / 2.0, 1);

    EXPECT_TRUE(animation->property("running").toBool());
    // Hiding has to stop the animation itself, which would otherwise keep ticking with nothing to
    // show.
    loader->setVisible(false);
    EXPECT_FALSE(animation->property("running").toBool());
    loader->setVisible(true);
    EXPECT_TRUE(animation->property("running").toBool());
}

// Every QML file of the library compiles, with everything it imports.
TEST(ComponentsTest, EveryQmlFileCompiles) {
    Zarvel::Test::QmlMessageGuard messages;
    Zarvel::Test::QmlTestEngine engine;
    // The account forms import the account's enumerations, which its controller registers.
    qmlRegisterUncreatableType<AccountGuiController>("com.zarvel.qmlaccount", 1, 0, "AccountGuiController",
                                                     "Enums for AccountGuiController");
    QStringList files;
    QDirIterator it(":/components", {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next();
    }
    // A wrong resource folder would give an empty list, and the loop below would then pass without
    // compiling anything.
    EXPECT_GE(files.size(), 12);
    for (const QString& file : files) {
        // The iterator yields paths such as ":/components/…", and the prefix turns them into qrc
        // URLs. Resources load at once, so the component is either ready or in error here.
        QQmlComponent component(&engine, QUrl("qrc" + file));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
    }
}

// Qt 5.15 keeps no file with an inline component in its disk cache and compiles it again at
// every start: the library's QML declares its parts in files of their own.
TEST(ComponentsTest, NoQmlFileDeclaresAnInlineComponent) {
    // Finds a line like "component Row: Item". The option lets ^ match at the start of every line
    // instead of only at the start of the text.
    const QRegularExpression inlineComponent(QStringLiteral("^\\s*component\\s+[A-Z]\\w*\\s*:"),
                                             QRegularExpression::MultilineOption);
    int read = 0;
    for (const char* folder : {":/components", ":/startPage"}) {
        QDirIterator it(folder, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            ++read;
            EXPECT_FALSE(inlineComponent.match(QString::fromUtf8(file.readAll())).hasMatch())
                << file.fileName().toStdString();
        }
    }
    // A folder that does not exist iterates as empty without an error, so the count makes sure
    // that something was read at all.
    EXPECT_GT(read, 0);
}

// Every icon of the manifest in every state, at 1× and at exactly twice that size.
TEST(IconsTest, ManifestIconsAreServedAtBothScales) {
    QFile manifest(FOLIANDRA_ICON_MANIFEST);
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly | QIODevice::Text));
    int icons = 0;
    while (!manifest.atEnd()) {
        // Drops what follows a # and squeezes runs of blanks to one, so that the split below
        // yields no empty fields.
        const QString line = QString::fromUtf8(manifest.readLine()).section('#', 0, 0).simplified();
        if (line.isEmpty()) {
            continue;
        }
        const QStringList fields = line.split(' ');
        // A line holds a name, a width, a height and then one or more states.
        ASSERT_GE(fields.size(), 4) << line.toStdString();
        const QSize size(fields[1].toInt(), fields[2].toInt());
        for (const QString& state : fields.mid(3)) {
            // A name with a slash starts at the resource root, others in :/res. "close" in state
            // "hover" becomes :/res/close_hover.png, with @2x before the extension for the doubled
            // one; "plain" adds no state.
            const QString name = fields[0].contains('/') ? ":/" + fields[0] : ":/res/" + fields[0];
            const QString base = state == "plain" ? name : QString("%1_%2").arg(name, state);
            const QImage normal(base + ".png");
            const QImage doubled(base + "@2x.png");
            // An image that cannot be loaded has the size 0 by 0, so a missing file fails here as
            // well.
            EXPECT_EQ(normal.size(), size) << base.toStdString();
            EXPECT_EQ(doubled.size(), size * 2) << base.toStdString();
        }
        ++icons;
    }
    EXPECT_GT(icons, 0);
}

}  // namespace
}  // namespace Zarvel::PDF::QML
