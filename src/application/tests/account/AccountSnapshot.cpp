// Writes the account dialogs and the avatar's popups to PNGs, for review:
//   xvfb-run -a -s "-screen 0 1280x900x24" build/bin/FoliandraAccountSnapshot OUT
// Prefix QT_SCALE_FACTOR=2 for the @2x look. The states are reached by keys and clicks, over a
// recording account and the real web services and account GUI controllers.
#include "AccountGuiFixture.h"

#include <Foliandra/UI/AccountLoginDialog.h>
#include <Foliandra/UI/AccountLogoutDialog.h>
#include <Foliandra/Utils/FileUtils.h>
#include <QmlTestSupport/QmlTestKit.h>
#include <AppUtils/CommandLine.h>
#include <TestSupport/ReviewProgram.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace Zarvel::PDF {
namespace {

using Mode = UI::AccountLoginDialog::DialogMode;

// The test fixture's parts, outside a test.
class Scene : public Testing::AccountGuiFixture {
public:
    // Run builds one Scene by hand, so its constructor and those of its bases are what prepares
    // it. The address is set here, before the first picture.
    explicit Scene(const QString& folder) : folder(folder) { account->email = "jane.doe@example.org"; }
    // The test base class declares this pure virtual, so Scene could not be created without a
    // body. Nothing here calls it.
    void TestBody() override {}
    using WebServicesTest::account;
    using WebServicesTest::controller;
    using AccountGuiFixture::gui;
    using AccountGuiFixture::Quota;
    using WebServicesTest::settings;

    // Each picture gets a new dialog, so typed text does not carry over to the next one. The
    // account, the controller and the settings are shared by all the pictures and do carry over.
    bool Dialog(const QString& name, Mode mode, const std::function<void(UI::AccountLoginDialog&)>& steps) {
        UI::AccountLoginDialog dialog(controller, mode);
        return Shoot(dialog, name, [&] { steps(dialog); });
    }
    // Uses show(), not exec(), so that the steps run in line while the dialog is open. The result
    // is false when the window is never exposed, in which case the steps are skipped, or when the
    // PNG cannot be saved.
    bool Shoot(QDialog& dialog, const QString& name, const std::function<void()>& steps) {
        dialog.show();
        dialog.activateWindow();
        if (!QTest::qWaitForWindowExposed(&dialog)) {
            return false;
        }
        // Without a window manager the window may never become active by itself.
        QApplication::setActiveWindow(&dialog);
        steps();
        // Unlike a plain sleep, qWait keeps handling events, so repaints and short timers caused
        // by the steps are done before the grab.
        QTest::qWait(200);
        return dialog.grab().save(folder + "/" + name + ".png");
    }
    // Loads one form from qrc:/components into a 360 by 600 page; form is the file name without
    // ".qml". The loader is 296 wide at x 32, which leaves 360 - 32 - 296 = 32 on the right as
    // well. The alias makes the loaded item readable from C++ as the property "form".
    bool Popup(const QString& name, const char* form) {
        Zarvel::Test::QmlTestEngine engine;
        const QByteArray qml = "import QtQuick 2.12\nRectangle { width: 360; height: 600; color: \"#FBFCFF\"\n"
                               "  property alias form: loader.item\n"
                               "  Loader { id: loader; x: 32; y: 16; width: 296; source: \"qrc:/components/" +
                               QByteArray(form) + ".qml\" } }\n";
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(engine.createFromText(
            qml,
            {{"accountGuiController", QVariant::fromValue<QObject*>(gui.get())},
             {"sizeConverterUtils", QVariant::fromValue<QObject*>(&sizes)}},
            QUrl("qrc:/components/Snapshot.qml"))));
        if (!root) {
            std::fprintf(stderr, "%s: the popup's scene did not load\n", qPrintable(name));
            return false;
        }
        // Declared after the engine and the root, so the window is destroyed first, then the root
        // item, then the engine.
        auto window = Zarvel::Test::ShowInWindow(root.get(), {360, 600});
        if (!QTest::qWaitForWindowExposed(window.get())) {
            std::fprintf(stderr, "%s: the window was not shown\n", qPrintable(name));
            return false;
        }
        // The form's type is known to QML alone, so open is called by name. This waits until the
        // window is exposed, and the next wait gives an opening transition time to end.
        QMetaObject::invokeMethod(root->property("form").value<QObject*>(), "open");
        QTest::qWait(300);
        const QImage image = window->grabWindow();
        // There is no early return here: saving a null image gives false, so the picture still
        // counts as failed.
        if (image.isNull()) {
            std::fprintf(stderr, "%s: the window could not be grabbed\n", qPrintable(name));
        }
        return image.save(folder + "/" + name + ".png");
    }
    // Runs code that opens a modal window, grabs that window and closes it.
    bool Modal(const QString& name, const std::function<void()>& open) {
        // Stays false if open returns without a modal window having been seen, so a notice that
        // never came up is a failure.
        bool saved = false;
        QTimer poll;
        poll.setInterval(20);
        // open is expected to block in the modal window's own event loop. This timer fires inside
        // that loop, which is how the window can be grabbed while open has not yet returned.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible()) {
                return;
            }
            // Must come before the wait. qWait handles timer events too, so a timer still running
            // every 20 ms could enter this code again during the 200 ms and grab the window
            // several times.
            poll.stop();
            QTest::qWait(200);
            saved = modal->grab().save(folder + "/" + name + ".png");
            // Ends the modal window's loop, which lets open return and the result be read.
            modal->close();
        });
        poll.start();
        open();
        return saved;
    }

    QString folder;
    Util::SizeConverterUtils sizes;
};

// Searches all descendants by type and object name and gives null when there is no match, so the
// names used below must equal the object names set in the dialogs.
template <typename T>
T* Child(QWidget& dialog, const char* name) {
    return dialog.findChild<T*>(name);
}

// Returns 0 when each picture was saved and QML gave no unexpected message, else 1. The order of
// the pictures matters, because network check, settings and quota set for one stay in force for
// the next.
int Run(const QString& folder) {
    QFile sheet(":/productStyle.qss");
    if (!sheet.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "style sheet missing\n");
        return 1;
    }
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    QDir().mkpath(folder);
    Zarvel::Test::QmlMessageGuard messages;
    Scene scene(folder);
    // The results are joined with &=, which does not short-circuit: after a failed picture the
    // others are still written.
    bool ok = true;
    const auto type = [](UI::AccountLoginDialog& d, const char* edit, const char* text) {
        auto* line = Child<QLineEdit>(d, edit);
        line->setFocus();
        QTest::keyClicks(line, text);
    };
    // The main button is not pressed. The last click goes to the dialog itself, near its corner,
    // after a password without capitals or digits was typed.
    ok &= scene.Dialog("login-registration-password-error", Mode::Registration, [&](auto& d) {
        type(d, "emailEdit", "jane.doe@example.org");
        type(d, "passwordEdit", "secret");
        QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(4, 4));
    });
    ok &= scene.Dialog("login-login", Mode::Login, [&](auto& d) { type(d, "emailEdit", "jane.doe@example.org"); });
    ok &= scene.Dialog("login-login-error", Mode::Login, [&](auto& d) {
        type(d, "emailEdit", "jane.doe@example.org");
        type(d, "passwordEdit", "Secret123");
        QTest::mouseClick(Child<QPushButton>(d, "mainActionButton"), Qt::LeftButton);
        // The account merely records the request, so the server's answer is played by hand through
        // its observers.
        scene.account->Send([](auto& o) { o.OnRequestFailed(Web::IAccountObserver::Action::Login); });
        QTest::qWait(50);
    });
    ok &= scene.Dialog("login-reset-password", Mode::Login, [&](auto& d) {
        // Reaches the reset form through the login form's own button; the address is left half
        // typed on purpose of the picture.
        QTest::mouseClick(Child<QPushButton>(d, "passwordResetButton"), Qt::LeftButton);
        type(d, "emailEdit", "jane.doe@exa");
    });
    ok &= scene.Dialog("login-registration-success", Mode::Registration, [&](auto& d) {
        type(d, "emailEdit", "jane.doe@example.org");
        type(d, "passwordEdit", "Secret123");
        QTest::mouseClick(Child<QPushButton>(d, "mainActionButton"), Qt::LeftButton);
        scene.account->Send([](auto& o) { o.OnVerificationEmailSent(); });
        QTest::qWait(50);
    });
    // Same steps as the failed login, but no answer is sent, so the dialog is grabbed while it
    // still waits.
    ok &= scene.Dialog("login-waiting", Mode::Login, [&](auto& d) {
        type(d, "emailEdit", "jane.doe@example.org");
        type(d, "passwordEdit", "Secret123");
        QTest::mouseClick(Child<QPushButton>(d, "mainActionButton"), Qt::LeftButton);
    });
    {
        // The block destroys this dialog before Modal starts to look for the active modal widget.
        UI::AccountLogoutDialog logout;
        ok &= scene.Shoot(logout, "logout", [] {});
    }

    // The same call is used for both notices; the network check alone decides which one appears:
    // false for offline, true for a silent server.
    ok &= scene.Modal("notice-offline", [&] {
        scene.gui->SetNetworkCheck([] { return false; });
        scene.gui->ShowInternetConnectionErrorDialog();
    });
    ok &= scene.Modal("notice-server-silent", [&] {
        scene.gui->SetNetworkCheck([] { return true; });
        scene.gui->ShowInternetConnectionErrorDialog();
    });
    ok &= scene.Modal("question-sign-in-link", [&] { scene.controller->HandleMagicLink("magiclink/?code=ABC"); });

    ok &= scene.Popup("popup-logged-out", "LoggedOutAccountForm");
    scene.settings->autoSync = true;
    // 1572864 bytes are 1.5 MiB, out of 2147483648, which is 2 GiB.
    scene.Quota(1572864, 2147483648LL);
    ok &= scene.Popup("popup-logged-in", "LoggedInAccountForm");
    scene.settings->autoSync = false;
    // 5368709120 bytes are 5 GiB, and 2097152 less leaves just 2 MiB free. The storage notice
    // below depends on this quota, so it has to come after it.
    scene.Quota(5368709120LL - 2097152, 5368709120LL);
    ok &= scene.Popup("popup-logged-in-storage-full", "LoggedInAccountForm");
    ok &= scene.Modal("notice-storage-full", [&] { scene.gui->showStorageLimitCapacityInfoDialogIfNeed(); });
    if (!messages.unexpected().isEmpty()) {
        std::fprintf(stderr, "QML warnings:\n%s\n", qPrintable(messages.unexpected().join("\n")));
        ok = false;
    }
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace Zarvel::PDF

namespace {

const char kUsage[] =
    "Usage: FoliandraAccountSnapshot OUT\n"
    "Writes the account dialogs and the avatar's popups in their review states to PNGs in the\n"
    "folder OUT.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // Before the sandbox is made: "--help" and a wrong command line leave nothing behind.
    const Zarvel::App::CommandLine commandLine = Zarvel::App::ParseCommandLine(argc, argv);
    // A result of 0 or more is the exit code and ends the program here; a negative one means go
    // on.
    if (const int exitCode = Zarvel::App::AnswerCommandLine(commandLine, "FoliandraAccountSnapshot", kUsage, 1, 1);
        exitCode >= 0)
        return exitCode;
    Zarvel::Test::EnterReviewProgram(argc, argv);
    int result = 2;
    {
        // The block ends the application object before the failure check and the clean-up below.
        QApplication app(argc, argv);
        result = Zarvel::PDF::Run(commandLine.operands.first());
    }
    if (Zarvel::Test::ReviewFailed()) {
        result = 1;
    }
    Zarvel::Test::LeaveReviewProgram();
    return result;
}
