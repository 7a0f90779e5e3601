/*
 * Checks the shortcut table that ShortcutProvider serves: the key sequence behind each id, its
 * native and portable texts, and the way QML reads it. One table of expected ids and keys drives
 * the main comparison, and ids outside that table must give empty answers. A further test pins the
 * invokable methods by name and order. The last one carries a text from the provider into a real
 * QML Shortcut and presses the key in an active window.
 */
#include <Foliandra/Utils/ShortcutProvider.h>

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <variant>

using Zarvel::PDF::Util::ShortcutProvider;

namespace {

// A key is either a standard key, whose binding Qt takes from the platform at run time, or literal
// text written out in the table.
struct Expected {
    const char* id;
    std::variant<QKeySequence::StandardKey, const char*> key;

    // For a standard key with several platform bindings this constructor takes the first, so the
    // result is a single sequence in either case.
    QKeySequence Sequence() const {
        if (const auto* standard = std::get_if<QKeySequence::StandardKey>(&key))
            return QKeySequence(*standard);
        return QKeySequence(QString::fromLatin1(std::get<const char*>(key)), QKeySequence::NativeText);
    }
};

const Expected kExpected[] = {
    {"createNewFile", QKeySequence::New}, {"openFile", QKeySequence::Open},
    {"save", QKeySequence::Save},         {"saveAs", "Ctrl+Shift+S"},
    {"metadata", "Ctrl+D"},               {"print", QKeySequence::Print},
    {"search", "Ctrl+F"},                 {"onlineHelp", "F1"},
    {"edit", "Ctrl+E"},                   {"copy", QKeySequence::Copy},
    {"cut", QKeySequence::Cut},           {"paste", QKeySequence::Paste},
    {"undo", QKeySequence::Undo},         {"redo", QKeySequence::Redo},
    {"delete", QKeySequence::Delete},     {"selectAll", QKeySequence::SelectAll},
    {"newTab", "Ctrl+T"},                 {"closeTab", "Ctrl+W"},
    {"closeAllTabs", "Ctrl+Shift+W"},     {"zoomIn", QKeySequence::ZoomIn},
    {"zoomOut", QKeySequence::ZoomOut},   {"fitToWidth", "Ctrl+1"},
    {"fitToHeight", "Ctrl+2"},            {"nextTab", "Ctrl+Tab"},
    {"previousTab", "Ctrl+Shift+Tab"},    {"pageBegin", "Home"},
    {"pageEnd", "End"},                   {"pageUp1", "Page Up"},
    {"pageUp2", "Up"},                    {"pageDown1", "Page Down"},
    {"pageDown2", "Down"},                {"nextPage", "Right"},
    {"prevPage", "Left"},                 {"reloadStyleSheet", "Ctrl+Alt+R"},
    {"fullscreen", QKeySequence::FullScreen},
};

TEST(ShortcutProvider, HoldsOneSequencePerIdWithItsTexts) {
    ShortcutProvider provider;
    ShortcutProvider other;
    EXPECT_EQ(std::size(kExpected), 35u);
    for (const Expected& e : kExpected) {
        const QString id = QString::fromLatin1(e.id);
        const QKeySequence sequence = e.Sequence();
        // The whole list is compared, so a second binding under an id fails even when the first
        // one is right.
        EXPECT_EQ(provider.GetKeySequences(id), QList<QKeySequence>{sequence}) << e.id;
        EXPECT_EQ(provider.GetShortcutMainNativeText(id), sequence.toString(QKeySequence::NativeText)) << e.id;
        EXPECT_EQ(provider.getShortcutMainText(id), sequence.toString(QKeySequence::PortableText)) << e.id;
        EXPECT_EQ(provider.getShortcutTexts(id), QStringList{sequence.toString(QKeySequence::PortableText)}) << e.id;
        EXPECT_EQ(other.GetKeySequences(id), provider.GetKeySequences(id)) << e.id;
    }
    // Built from the key code, so this check does not rest on parsing the text "Page Up" as the
    // table row does.
    EXPECT_EQ(provider.GetKeySequences("pageUp1"), QList<QKeySequence>{QKeySequence(Qt::Key_PageUp)});
    EXPECT_EQ(provider.GetShortcutMainNativeText("newTab"),
              QKeySequence(Qt::CTRL | Qt::Key_T).toString(QKeySequence::NativeText));
}

TEST(ShortcutProvider, UnknownIdsGiveEmptyAnswers) {
    ShortcutProvider provider;
    // "Copy" differs from the known id "copy" only in case, so the lookup has to be
    // case-sensitive.
    for (const char* id : {"Copy", "", "nothing"}) {
        EXPECT_TRUE(provider.GetKeySequences(id).isEmpty()) << id;
        EXPECT_TRUE(provider.getShortcutTexts(id).isEmpty()) << id;
        EXPECT_EQ(provider.GetShortcutMainNativeText(id), QString()) << id;
        EXPECT_EQ(provider.getShortcutMainText(id), QString()) << id;
    }
}

TEST(ShortcutProvider, OffersTwoInvokablesInOrder) {
    const QMetaObject& meta = ShortcutProvider::staticMetaObject;
    // Methods inherited from QObject come before this offset, so the count below covers only what
    // the class itself declares.
    const int first = meta.methodOffset();
    ASSERT_EQ(meta.methodCount() - first, 2);
    EXPECT_EQ(meta.method(first).methodSignature(), "getShortcutTexts(QString)");
    EXPECT_EQ(meta.method(first + 1).methodSignature(), "getShortcutMainText(QString)");
    EXPECT_EQ(meta.method(first).parameterNames(), QList<QByteArray>{"shortcutName"});
}

TEST(ShortcutProvider, QmlShortcutFiresOnTheDeleteKey) {
    QQmlEngine engine;
    ShortcutProvider provider;
    // Set before create(), because the sequences binding reads the name while the window is built.
    engine.rootContext()->setContextProperty("shortcutProvider", &provider);
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick 2.12
        import QtQuick.Window 2.12
        Window {
            visible: true; width: 100; height: 100
            property int fired: 0
            Shortcut { sequences: shortcutProvider.getShortcutTexts("delete"); onActivated: fired++ }
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    // A Shortcut fires by default only while its window is active, so the key press must wait for
    // the activation.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Delete);
    EXPECT_EQ(root->property("fired").toInt(), 1);
}

}  // namespace
