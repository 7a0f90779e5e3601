/*
 * Checks GuiController and the MenuController it hands out against fakes, with no real settings,
 * links or fonts behind them. The fixture builds a new controller for each test. The tests then
 * call it or emit the menu's signals, and read the effect where a user or QML would meet it: the
 * application's override cursor, the context properties of a QML engine, emitted signals, recorded
 * URLs and the about box. The override cursor belongs to the whole process, so it is the one piece
 * of state that could leak from test to test.
 */
#include "AppFakes.h"

#include <Foliandra/GuiController/GuiController.h>
#include <Foliandra/GuiController/MenuController.h>

#include <TestSupport/FakeLookAndFeel.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/ModalDialogDriver.h>
#include <TestSupport/SettingsSandbox.h>
#include <TestSupport/UrlRecorder.h>

#include <gtest/gtest.h>

#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTransform>

#include <memory>
#include <stdexcept>

namespace {

using Zarvel::PDF::GuiController;
using Zarvel::PDF::MenuController;
namespace Fakes = Zarvel::Test::Fakes;

class GuiControllerTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, and also after a test that stopped half way. Each
    // restoreOverrideCursor takes off one level, so the loop goes on until the stack is empty and
    // the next test starts without a cursor.
    ~GuiControllerTest() override {
        while (QGuiApplication::overrideCursor()) {
            QGuiApplication::restoreOverrideCursor();
        }
    }
    // Only the font provider differs between controllers. The other collaborators are the
    // fixture's own, so a test that replaces gui still works with the same links and settings.
    std::unique_ptr<GuiController> Make(std::shared_ptr<Zarvel::PDF::IFontProvider> fonts) {
        return std::make_unique<GuiController>(links, lookAndFeel, sandbox.customization(), std::move(fonts));
    }

    // The tags in the name let the about box test tell a name shown as text from one rendered as
    // markup.
    Zarvel::Test::SettingsSandbox sandbox{"[Product]\nNameAbout=<b>Doxenta</b> 7\n"};
    std::shared_ptr<Fakes::Links> links = std::make_shared<Fakes::Links>();
    std::shared_ptr<Zarvel::Test::FakeLookAndFeel> lookAndFeel =
        std::make_shared<Zarvel::Test::FakeLookAndFeel>(std::list<std::string>{"en_US"}, "en_US");
    // Must stay the last member: Make reads the three above, which have to be built first and
    // outlive the controller.
    std::unique_ptr<GuiController> gui = Make(nullptr);
};

TEST_F(GuiControllerTest, OneOverrideCursorAtATime) {
    gui->setCustomCursor("Hand");
    // A second push for the same name would survive the single restore below and show up as a
    // non-null override cursor.
    gui->setCustomCursor("Hand");
    EXPECT_TRUE(gui->isCustomCursorSet());
    gui->restoreDefaultCursor();
    EXPECT_FALSE(gui->isCustomCursorSet());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Pushed while the controller has no cursor of its own, so its restore must not pop this one.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);  // someone else's
    gui->restoreDefaultCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr) << "nothing of ours to pop";
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

TEST_F(GuiControllerTest, CursorPicturesAndHotSpots) {
    // The hot spot is half the size, as in Rotate's 54 / 2 = 27 and 32 / 2 = 16, except for Beam,
    // whose y is 18 and not 22.
    const struct {
        const char* name;
        QSize size;
        QPoint hotSpot;
    } cursors[] = {
        {"Beam", {44, 44}, {22, 18}}, {"Rotate", {54, 32}, {27, 16}}, {"Hand", {32, 30}, {16, 15}},
        {"Drag", {36, 38}, {18, 19}}, {"SizeDrag", {28, 28}, {14, 14}},
    };
    for (const auto& c : cursors) {
        gui->setCustomCursor(c.name);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr) << c.name;
        EXPECT_EQ(QGuiApplication::overrideCursor()->pixmap().size(), c.size) << c.name;
        EXPECT_EQ(QGuiApplication::overrideCursor()->hotSpot(), c.hotSpot) << c.name;
    }
    gui->restoreDefaultCursor();

    const QImage picture = QPixmap(":/res/sizeDragCursor@2x.png").toImage();
    gui->setCustomCursor("SizeDrag", 90);
    const QImage turned = QGuiApplication::overrideCursor()->pixmap().toImage();
    // If a quarter turn left the picture unchanged, the equality below would pass without any
    // rotation, so this rules that out first.
    EXPECT_NE(turned, picture);
    EXPECT_EQ(turned, QPixmap(":/res/sizeDragCursor@2x.png")
                          .transformed(QTransform().rotate(90), Qt::SmoothTransformation)
                          .toImage());
}

TEST_F(GuiControllerTest, AnUnknownCursorNameLogsAndLeavesTheDefault) {
    // Set first to show that a refused name also takes off the cursor already there, rather than
    // keeping it.
    gui->setCustomCursor("Hand");
    Zarvel::Test::LogCapture log;
    // Names are case-sensitive: "Beam" is known, "beam" is not.
    gui->setCustomCursor("beam");
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "Function GuiController::setCustomCursor take an unknown value: beam"));
    EXPECT_FALSE(gui->isCustomCursorSet());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(GuiControllerTest, PublishesItselfTheMenuControllerAndTheFonts) {
    QQmlEngine engine;
    gui->AttachToQmlContext(engine.rootContext());
    EXPECT_EQ(engine.rootContext()->contextProperty("menuController").value<QObject*>(),
              gui->GetMenuController().get());
    EXPECT_EQ(engine.rootContext()->contextProperty("guiController").value<QObject*>(), gui.get());
    auto* fonts = engine.rootContext()->contextProperty("fontsModel").value<Zarvel::PDF::QML::FontListModel*>();
    // The cast gives null when the property is missing or has another type, so the test stops
    // before using it.
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->rowCount(), 0) << "no provider, no fonts";
}

TEST_F(GuiControllerTest, TheFontsModelFollowsTheProvider) {
    gui = Make(std::make_shared<Fakes::FontProvider>(std::map<std::string, std::list<std::string>>{
        {"Alpha", {"Bold", "Regular", "Italic"}}, {"Beta", {"Light"}}}));
    QQmlEngine engine;
    gui->AttachToQmlContext(engine.rootContext());
    auto* fonts = engine.rootContext()->contextProperty("fontsModel").value<Zarvel::PDF::QML::FontListModel*>();
    ASSERT_EQ(fonts->rowCount(), 2);
    EXPECT_EQ(fonts->get(0).value("text").toString(), "Alpha");
    EXPECT_EQ(fonts->get(1).value("text").toString(), "Beta");
    // The provider lists Bold, Regular, Italic. The model puts Regular first and leaves the other
    // two in their order.
    EXPECT_EQ(fonts->getStyleModel(0), QStringList({"Regular", "Bold", "Italic"}));

    // The pointer fetched earlier is still used below, so the published model has to be refilled
    // in place; a replacement would leave QML with the old one.
    gui->SetSystemFontProvider(std::make_shared<Fakes::FontProvider>(std::map<std::string, std::list<std::string>>{}));
    EXPECT_EQ(fonts->rowCount(), 0);
}

TEST_F(GuiControllerTest, LinksOpenTheirKeysAddresses) {
    Zarvel::Test::UrlRecorder recorder("test");
    gui->homepageLinkActivated();
    gui->GetMenuController()->onHelpUrlClicked();
    gui->GetMenuController()->onContactSupportClicked();
    gui->GetMenuController()->onPrivacyUrlClicked();
    // The whole list is compared, so the order of the four calls counts as well as each address.
    EXPECT_EQ(recorder.urls(), QList<QUrl>({QUrl("test://link/20"), QUrl("test://link/23"), QUrl("test://link/32"),
                                            QUrl("test://link/37")}));
}

TEST_F(GuiControllerTest, RequestsBecomeSignals) {
    MenuController* menu = gui->GetMenuController().get();
    QSignalSpy locale(gui.get(), &GuiController::LocaleChanged);
    QSignalSpy gettingStarted(gui.get(), &GuiController::OpenGettingStarted);
    QSignalSpy updates(gui.get(), &GuiController::CheckForUpdates);
    QSignalSpy shortcuts(menu, &MenuController::HandleShortcutWindowRequest);
    // These are the menu's own signals, emitted here in its place; the controller has to pass them
    // on as its own.
    emit menu->HandleLocaleChanged(3);
    emit menu->HandleOpenGettingStarted();
    emit menu->HandleCheckForUpdatesClicked();
    menu->onShortcutWindowRequest();
    // Stops here if nothing came, because the next line reads the first call's argument.
    ASSERT_EQ(locale.count(), 1);
    EXPECT_EQ(locale.at(0).at(0).toInt(), 3);
    EXPECT_EQ(gettingStarted.count(), 1);
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(shortcuts.count(), 1);

    QSignalSpy removed(gui.get(), &GuiController::RemoveRecentFilesRequested);
    QSignalSpy renamed(gui.get(), &GuiController::RenameRecentFilesRequested);
    QSignalSpy cleared(gui.get(), &GuiController::ClearRecentClicked);
    QSignalSpy cloud(gui.get(), &GuiController::RetrieveFilesListFromCloudRequested);
    gui->removeRecentFiles({"/a.pdf"});
    gui->renameRecentFiles({"/a.pdf"}, "b");
    gui->clearRecentClicked();
    gui->retrieveFilesListFromCloud();
    EXPECT_EQ(removed.at(0).at(0).toStringList(), QStringList({"/a.pdf"}));
    EXPECT_EQ(renamed.at(0), QVariantList({QStringList({"/a.pdf"}), "b"}));
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(cloud.count(), 1);
}

TEST_F(GuiControllerTest, ShortcutTextsAreTheNativeOnes) {
    EXPECT_EQ(gui->getShortcutText(int(QKeySequence::ZoomIn)),
              QKeySequence(QKeySequence::ZoomIn).toString(QKeySequence::NativeText));
    EXPECT_EQ(gui->getShortcutText(QString("Ctrl+Shift+S")), "Ctrl+Shift+S");
}

TEST_F(GuiControllerTest, ANullCollaboratorIsRefused) {
    // The font provider may be null, as in the fixture, so the exception here comes from the
    // missing links.
    EXPECT_THROW(GuiController(nullptr, lookAndFeel, sandbox.customization(), nullptr), std::logic_error);
    EXPECT_THROW(MenuController(links, nullptr, sandbox.customization()), std::logic_error);
    EXPECT_THROW(MenuController(links, lookAndFeel, nullptr), std::logic_error);
}

TEST_F(GuiControllerTest, TheAboutBoxIsModalAndShowsTheNameAsText) {
    Zarvel::Test::UrlRecorder recorder("test");
    Zarvel::Test::ModalDialogDriver driver;
    QString shown;
    // Starts at the wrong value, as modal does, so a handler that finds no label cannot make the
    // expectations pass.
    Qt::TextFormat format = Qt::RichText;
    bool modal = false;
    // Installed before the box opens, and it closes the box itself, since nobody is there to
    // click. What it reads is copied out, so nothing below touches the dialog's widgets.
    driver.onNext([&](QWidget* dialog) {
        modal = dialog->isModal();
        auto* name = dialog->findChild<QLabel*>("aboutProductName");
        if (name) {
            shown = name->text();
            format = name->textFormat();
        }
        if (auto* link = dialog->findChild<QLabel*>("aboutLink")) {
            // The argument plays no part in the expected address, which comes from the link key.
            emit link->linkActivated("open");
        }
        if (auto* close = dialog->findChild<QPushButton*>("aboutCloseButton")) {
            close->click();
        }
    });
    gui->GetMenuController()->showAboutDialog();
    EXPECT_TRUE(driver.handled());
    EXPECT_TRUE(modal);
    EXPECT_EQ(shown, "<b>Doxenta</b> 7");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(recorder.urls(), QList<QUrl>({QUrl("test://link/18")})) << "the about box's link";
}

}  // namespace
