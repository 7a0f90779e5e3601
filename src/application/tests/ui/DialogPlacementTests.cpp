// Every top-level dialog of the program, widget or QML, opens over the window it belongs to:
// transient for it, inside its geometry, and never smaller than its layout asks.
#include <Foliandra/UI/AccountLogoutDialog.h>
#include <Foliandra/UI/CloseAllTabsDialog.h>
#include <Foliandra/UI/InfoDialog.h>
#include <Foliandra/UI/MetadataWindow.h>
#include <Foliandra/UI/SignatureWindow.h>
#include <Foliandra/View/DocumentProperties.h>
#include <Foliandra/View/PasswordDialog.h>
#include <Foliandra/View/SaveDialog.h>
#include <Foliandra/View/ShortcutsWindow.h>
#include <ProductServices/AboutBox.h>
#include <QmlTestSupport/QmlTestKit.h>
#include <QtUtils/AlertBox.h>
#include <QtUtils/DialogPlacement.h>
#include <QtUtils/SpontaneousDialog.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <memory>

namespace Zarvel::PDF::UI {
namespace {

struct DialogCase {
    const char* name;
    // A widget dialog made as the program makes it, given the main window …
    std::function<QWidget*(QWidget* mainWindow)> widget;
    // … or a QML window made from a tab's scene, with its properties.
    const char* qml;
    QVariantMap properties;
    // Its buttons stand in one row and share a baseline.
    bool oneButtonRow;
};

const DialogCase kDialogs[] = {
    {"close all tabs", [](QWidget*) { return new CloseAllTabsDialog; }, nullptr, {}, true},
    {"save question",
     [](QWidget* main) {
         return new SaveDialog("Are you sure you want to save changes?", SaveDialog::Everything, main);
     },
     nullptr, {}, true},
    {"information", [](QWidget*) { return new InfoDialog("It seems you're offline.", "Check your connection."); },
     nullptr, {}, false},
    {"password", [](QWidget*) { return new PasswordDialog("protected.pdf"); }, nullptr, {}, false},
    {"shortcuts", [](QWidget*) { return new ShortcutsWindow; }, nullptr, {}, false},
    {"signature", [](QWidget* main) { return new SignatureWindow(main); }, nullptr, {}, false},
    {"properties",
     [](QWidget*) { return new MetadataWindow(DocumentProperties{{}, "/tmp/sample.pdf", 3, {595, 842}}); }, nullptr,
     {}, false},
    {"sign out", [](QWidget*) { return new AccountLogoutDialog; }, nullptr, {}, false},
    {"about",
     [](QWidget*) {
         return new App::AboutBoxDialog("Folvane", "Up to date", "https://example.com", std::chrono::system_clock::now());
     },
     nullptr, {}, false},
    {"message box",
     [](QWidget*) {
         return new Util::AlertBox(Util::AlertBox::Warning, " ", "Delete the selected page?",
                                   QMessageBox::Yes | QMessageBox::No);
     },
     nullptr, {}, false},
    {"error box (printer, merge, convert)", nullptr, "ErrorDialog.qml", {{"descriptionText", "Printer is not set."}},
     false},
    {"question box (delete page)", nullptr, "MessageDialog.qml",
     {{"messageText", "Delete the selected page?"}, {"visibleButtons", "OkCancel"}}, false},
    {"default application", nullptr, "SetDefaultApplicationDialog.qml", {}, false},
    {"conversion progress", nullptr, "ConvertProgressWindow.qml", {}, false},
};

// The QML a tab shows, reduced to what makes dialogs: the scene they are created in.
const char kScene[] = R"(
import QtQuick 2.12
Item {
    width: 1200; height: 760
    function open(url, properties) {
        var component = Qt.createComponent(url)
        return component.status === Component.Ready ? component.createObject(this, properties) : null
    }
})";

class DialogPlacementTest : public testing::TestWithParam<DialogCase> {
protected:
    static void SetUpTestSuite() {
        Util::DialogPlacement::Install();
        QFile sheet(":/productStyle.qss");
        ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    }
    static void TearDownTestSuite() { qApp->setStyleSheet(QString()); }

    DialogPlacementTest() {
        for (const char* file : {"ErrorDialog.qml", "MessageDialog.qml", "SetDefaultApplicationDialog.qml",
                                 "ConvertProgressWindow.qml"})
            engine.redirect(file, QUrl(QString("qrc:/components/") + file));
        // The whole of the off-screen platform's 800×600 screen, less the frame.
        mainWindow.setGeometry(2, 2, 796, 596);
        tab = new QQuickWidget(&mainWindow);
        mainWindow.setCentralWidget(tab);
        scene.reset(qobject_cast<QQuickItem*>(engine.createFromText(kScene)));
        if (scene)
            scene->setParentItem(tab->quickWindow()->contentItem());
        Util::SpontaneousDialog::SetMainWindow(&mainWindow);
        mainWindow.show();
    }
    ~DialogPlacementTest() override { Util::SpontaneousDialog::SetMainWindow(nullptr); }

    Zarvel::Test::QmlTestEngine engine;
    QMainWindow mainWindow;
    QQuickWidget* tab = nullptr;
    std::unique_ptr<QQuickItem> scene;
};

TEST_P(DialogPlacementTest, OpensOverItsWindowAtLeastItsSizeHint) {
    const DialogCase& c = GetParam();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    std::unique_ptr<QWidget> widget;
    std::unique_ptr<QObject> quick;
    QWindow* dialog = nullptr;
    if (c.widget) {
        widget.reset(c.widget(&mainWindow));
        widget->show();
        dialog = widget->windowHandle();
    } else {
        ASSERT_NE(scene, nullptr);
        QVariant made;
        QMetaObject::invokeMethod(scene.get(), "open", Q_RETURN_ARG(QVariant, made),
                                  Q_ARG(QVariant, QString("qrc:/components/") + c.qml),
                                  Q_ARG(QVariant, c.properties));
        quick.reset(made.value<QObject*>());
        dialog = qobject_cast<QWindow*>(quick.get());
        if (dialog)
            dialog->show();
    }
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));

    EXPECT_EQ(dialog->transientParent(), mainWindow.windowHandle());
    const QRect area = mainWindow.frameGeometry();
    const QRect placed = dialog->frameGeometry();
    const auto where = [&] {
        return QString("the window at %1,%2 %3x%4, the dialog at %5,%6 %7x%8")
            .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())
            .arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())
            .toStdString();
    };
    // The test screen is 800×600; a dialog taller than that window stays on the screen instead.
    if (placed.height() <= area.height()) {
        EXPECT_TRUE(area.contains(placed)) << where();
        EXPECT_LE((placed.center() - area.center()).manhattanLength(), 4) << "centred over its window; " << where();
    } else {
        EXPECT_TRUE(placed.left() >= area.left() && placed.right() <= area.right()) << where();
        EXPECT_LE(std::abs(placed.center().x() - area.center().x()), 2) << where();
    }
    if (!widget)
        return;
    const QSize hint = widget->sizeHint();
    EXPECT_GE(widget->width(), hint.width());
    EXPECT_GE(widget->height(), hint.height());
    if (c.oneButtonRow) {
        QList<QPushButton*> buttons;
        for (QPushButton* button : widget->findChildren<QPushButton*>())
            if (button->isVisible())
                buttons << button;
        ASSERT_GE(buttons.size(), 2);
        for (QPushButton* button : buttons) {
            const QRect r(button->mapTo(widget.get(), QPoint()), button->size());
            const QRect first(buttons.front()->mapTo(widget.get(), QPoint()), buttons.front()->size());
            EXPECT_EQ(r.bottom(), first.bottom())
                << button->text().toStdString() << " at " << r.y() << " " << r.height() << " against "
                << first.y() << " " << first.height();
            EXPECT_TRUE(widget->rect().contains(r)) << button->text().toStdString() << " lies inside the dialog";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogPlacementTest, testing::ValuesIn(kDialogs),
                         [](const testing::TestParamInfo<DialogCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

}  // namespace
}  // namespace Zarvel::PDF::UI
