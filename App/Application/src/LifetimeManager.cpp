/*
 * Leads the program through start, restart and quit by notifying registered observers. Both ways
 * of ending first poll the observers and stop at a veto; quit then announces the end and leaves
 * the event loop. A restart launches the new instance before quitting, so a failed launch leaves
 * this one running.
 */
#include <Application/LifetimeManager.h>

#include <Application/EventHandlerList.h>
#include <QtUtils/AlertBox.h>

#include <glog/logging.h>

#include <QApplication>
#include <QPixmap>
#include <QProcess>

#include <list>

namespace Zarvel::App {

OnStartHandler::OnStartHandler(std::function<void()> callback) : callback_(std::move(callback)) {}

// Calling an empty std::function throws, which is why addOnStartCallback turns empty callbacks
// away.
void OnStartHandler::OnLifetimeStarted() { callback_(); }

struct LifetimeManager::Impl {
    // Asks every observer; true when none vetoed.
    bool PollQuit() {
        bool vetoed = false;
        // A veto only sets the flag, so it cannot be taken back by a later observer. It refers to
        // a local variable and must not be called after Notify has returned.
        const std::function<void()> veto = [&vetoed] { vetoed = true; };
        observers.Notify(&ILifetimeObserver::OnQuitRequested, std::cref(veto));
        return !vetoed;
    }

    // Declared first: the pending handlers go before the list at destruction.
    Core::EventHandlerList<ILifetimeObserver, Core::SyncExecutePolicy> observers;
    // A list, because the observers keep the address of each handler and a vector would move its
    // elements as it grows.
    std::list<OnStartHandler> onStartHandlers;
    bool started = false;
    bool quitting = false;
};

namespace {

bool AskForRestart(const QPixmap& icon) {
    Util::AlertBox box(
        Util::AlertBox::Information, QCoreApplication::translate("ApplicationRestarter", "Attention"),
        QCoreApplication::translate("ApplicationRestarter",
                                    "<b>This will restart the application.</b><br>"
                                    "Do you want to continue?"),
        QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow(),
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    if (!icon.isNull()) {
        box.setIconPixmap(icon);
    }
    return box.Exec() == QMessageBox::Ok;
}

}  // namespace

LifetimeManager::LifetimeManager() : impl_(std::make_unique<Impl>()) {}

LifetimeManager::~LifetimeManager() = default;

void LifetimeManager::RegisterEventHandler(ILifetimeObserver* observer) {
    impl_->observers.RegisterEventHandler(observer);
}

void LifetimeManager::UnregisterEventHandler(ILifetimeObserver* observer) {
    impl_->observers.UnregisterEventHandler(observer);
}

void LifetimeManager::start() {
    if (impl_->started) {
        return;
    }
    // Set before the notification, so a nested start returns at once and a callback added by an
    // observer meanwhile is refused.
    impl_->started = true;
    // Queued callbacks are observers too, so each runs at its place among the others.
    impl_->observers.Notify(&ILifetimeObserver::OnLifetimeStarted);
    // The handlers are registered by address, so each is unregistered before clear destroys it.
    for (OnStartHandler& handler : impl_->onStartHandlers) {
        impl_->observers.UnregisterEventHandler(&handler);
    }
    impl_->onStartHandlers.clear();
}

bool LifetimeManager::isStarted() const { return impl_->started; }

bool LifetimeManager::tryToRestart(WorkingMode mode, const QPixmap& icon, QString arguments) {
    // The user is asked before the observers, so a cancelled dialog leaves them undisturbed. Other
    // modes skip the question.
    if (mode == Interactive && !AskForRestart(icon)) {
        return false;
    }
    if (!impl_->PollQuit()) {
        return false;
    }
    // An argument list, so the text can never change the program that is started.
    const QString program = QCoreApplication::applicationFilePath();
    // splitCommand honours double quotes: --open "a b.txt" becomes the two arguments --open and a
    // b.txt.
    if (!startDetached(program, QProcess::splitCommand(arguments))) {
        LOG(ERROR) << "Cannot start the new instance " << program.toStdString()
                   << "; the application keeps running";
        return false;
    }
    quit();
    return true;
}

bool LifetimeManager::tryToQuit() {
    if (!impl_->PollQuit()) {
        return false;
    }
    quit();
    return true;
}

bool LifetimeManager::isQuitting() const { return impl_->quitting; }

void LifetimeManager::addOnStartCallback(const std::function<void()>& callback) {
    if (!callback) {
        return;
    }
    if (impl_->started) {
        LOG(WARNING) << "A start callback queued after the start is never called";
        return;
    }
    impl_->onStartHandlers.emplace_back(callback);
    impl_->observers.RegisterEventHandler(&impl_->onStartHandlers.back());
}

void LifetimeManager::quit() {
    // Set first, so observers that ask isQuitting during OnQuitting already get true.
    impl_->quitting = true;
    impl_->observers.Notify(&ILifetimeObserver::OnQuitting);
    quitImpl();
}

void LifetimeManager::quitImpl() { QCoreApplication::quit(); }

bool LifetimeManager::startDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

}  // namespace Zarvel::App
