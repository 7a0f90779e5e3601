/*
 * Answers modal dialogs from a timer, because a test that opens one is stuck in its nested event
 * loop. Arm it with onNext or clickOnNext before opening the dialog; one arming serves one dialog.
 * The poll hands the first visible modal widget to the stored action, or records a test failure
 * once the time is up.
 */
#include <TestSupport/ModalDialogDriver.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>

namespace Zarvel::Test {

ModalDialogDriver::ModalDialogDriver(int timeoutMs) : timeoutMs_(timeoutMs) {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &ModalDialogDriver::poll);
}

ModalDialogDriver::~ModalDialogDriver() = default;

void ModalDialogDriver::clickOnNext(QMessageBox::StandardButton button) {
    onNext([button](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box) {
            ADD_FAILURE() << "the modal dialog is not a QMessageBox: "
                          << dialog->metaObject()->className();
            // Rejecting ends the dialog's loop, so the test fails rather than hangs.
            if (auto* plain = qobject_cast<QDialog*>(dialog)) {
                plain->reject();
            }
            return;
        }
        QAbstractButton* target = box->button(button);
        if (!target) {
            ADD_FAILURE() << "the message box has no button " << button;
            box->reject();
            return;
        }
        target->click();
    });
}

void ModalDialogDriver::onNext(Action action) {
    // Arming again replaces a waiting action and restarts the time limit.
    action_ = std::move(action);
    handled_ = false;
    timedOut_ = false;
    startedAt_ = QDateTime::currentMSecsSinceEpoch();
    timer_.start();
}

namespace {

// The active modal widget, or else any visible modal top-level: a box opened while another
// window has the focus (or with no window manager to activate it) is not the active one.
QWidget* VisibleModal() {
    if (QWidget* active = QApplication::activeModalWidget(); active && active->isVisible()) {
        return active;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->isModal()) {
            return widget;
        }
    }
    return nullptr;
}

}  // namespace

void ModalDialogDriver::poll() {
    QWidget* modal = VisibleModal();
    if (modal) {
        // The timer is stopped and the action moved out before it runs, since the action may call
        // onNext for a following dialog; doing this afterwards would undo that arming.
        timer_.stop();
        handled_ = true;
        Action action = std::move(action_);
        action(modal);
        return;
    }
    if (QDateTime::currentMSecsSinceEpoch() - startedAt_ > timeoutMs_) {
        timer_.stop();
        timedOut_ = true;
        ADD_FAILURE() << "no modal dialog appeared within " << timeoutMs_ << " ms";
    }
}

}  // namespace Zarvel::Test
