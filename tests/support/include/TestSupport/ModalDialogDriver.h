#pragma once

#include <QMessageBox>
#include <QObject>
#include <QTimer>

#include <functional>

class QDialog;
class QWidget;

namespace Zarvel::Test {

// Answers the next modal dialog from the event loop, so a test can call code that runs exec().
// When no dialog appears within the time-out the test fails instead of hanging.
class ModalDialogDriver : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(QWidget* dialog)>;

    explicit ModalDialogDriver(int timeoutMs = 5000);
    ~ModalDialogDriver() override;

    // Clicks this standard button of the next QMessageBox.
    void clickOnNext(QMessageBox::StandardButton button);
    // Runs the action on the next modal widget (a QDialog or a QMessageBox).
    void onNext(Action action);

    bool handled() const { return handled_; }
    bool timedOut() const { return timedOut_; }

private:
    void poll();

    QTimer timer_;
    Action action_;
    int timeoutMs_;
    qint64 startedAt_ = 0;
    bool handled_ = false;
    bool timedOut_ = false;
};

}  // namespace Zarvel::Test
