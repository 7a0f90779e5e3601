#include <TestSupport/VirtualDisplay.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <memory>

namespace Zarvel::Test {

namespace {

// True once the root window names a window manager, which it does when it has taken over the
// screen; the root's property changes are waited for until the deadline.
bool WaitForWindowManager(const QByteArray& display, const QDeadlineTimer& deadline) {
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(display.constData(), nullptr), xcb_disconnect);
    xcb_connection_t* const c = connection.get();
    if (xcb_connection_has_error(c))
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t check = atom->atom;
    std::free(atom);
    for (;;) {
        // Read after the changes are selected, so that none goes unseen.
        xcb_get_property_reply_t* property =
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool named = property && xcb_get_property_value_length(property) > 0;
        std::free(property);
        if (named)
            return true;
        if (deadline.hasExpired() || xcb_connection_has_error(c))
            return false;
        bool queued = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            queued = true;
            std::free(event);
        }
        if (!queued) {
            pollfd readable{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&readable, 1, static_cast<int>(deadline.remainingTime()));
        }
    }
}

}  // namespace

bool VirtualDisplay::Start(Root root) {
    // Xvfb's own search (-displayfd alone) starts at :0, so tests running together keep taking a
    // number that another one has just left; the leaving server then removes the newcomer's
    // socket file, and clients cannot connect. A random number far from the usual ones avoids
    // that; a number in use makes Xvfb end at once, and another is tried.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QString number = QString::number(200 + QRandomGenerator::global()->bounded(3000));
        process_.setProgram(QStringLiteral("Xvfb"));
        // Xvfb writes the display number to the descriptor named once it takes connections.
        process_.setArguments({':' + number, "-displayfd", "1", "-screen", "0", "1600x1000x24",
                               root == Root::White ? "-wr" : "-br", "-nolisten", "tcp"});
        process_.start();
        if (!process_.waitForStarted(5000)) {
            return false;
        }
        QByteArray written;
        const QDeadlineTimer deadline(10000);
        while (!written.contains('\n') && process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            written += process_.readAllStandardOutput();
        }
        if (written.contains('\n')) {
            name_ = ':' + QString::fromLatin1(written.trimmed());
            return true;
        }
        if (process_.state() != QProcess::NotRunning) {
            return false;  // started but named no display in time
        }
    }
    return false;
}

bool VirtualDisplay::WindowManagerInstalled() {
    return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty();
}

bool VirtualDisplay::StartWindowManager() {
    if (name_.isEmpty())
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", name_);
    windowManager_.setProcessEnvironment(environment);
    // What it says about its theme and menus is no part of the test's output; nor is it read,
    // so it cannot fill a pipe while the test waits for a helper.
    windowManager_.setStandardOutputFile(QProcess::nullDevice());
    windowManager_.setStandardErrorFile(QProcess::nullDevice());
    windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager_.waitForStarted(5000))
        return false;
    return WaitForWindowManager(name_.toLocal8Bit(), QDeadlineTimer(10000));
}

int VirtualDisplay::RunHelper(const QStringList& arguments, QByteArray& output, int timeoutMs) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", name_);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("FOLVANE_X_HELPER", "1");
    QProcess helper;
    helper.setProcessEnvironment(environment);
    helper.start(QCoreApplication::applicationFilePath(), arguments);
    const bool ended = helper.waitForFinished(timeoutMs);
    output = helper.readAllStandardOutput() + helper.readAllStandardError();
    return ended ? helper.exitCode() : -1;
}

bool VirtualDisplay::RunCurrentTest(QByteArray& output, int timeoutMs) const {
    const testing::TestInfo* self = testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QString("--gtest_filter=%1.%2").arg(self->test_suite_name(), self->name());
    return RunHelper({filter}, output, timeoutMs) == 0 && output.contains("[  PASSED  ] 1 test");
}

bool VirtualDisplay::InHelper() { return !qEnvironmentVariableIsEmpty("FOLVANE_X_HELPER"); }

VirtualDisplay::~VirtualDisplay() {
    // The window manager first: it would end on its own, complaining, once its server has gone.
    for (QProcess* process : {&windowManager_, &process_}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000)) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
    }
}

}  // namespace Zarvel::Test
