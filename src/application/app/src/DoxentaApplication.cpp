/*
 * Receives Qt's application events and passes them on as signals or as calls of the open-file
 * callback. A file that arrives while no callback is set waits in a list until ApplicationStarted
 * is emitted, so the callback has to be set before that signal for the waiting files to open. The
 * constructor also puts up the splash, which the destructor releases if it is still held.
 */
#include <Foliandra/App/DoxentaApplication.h>

#include <Customization/ICustomizationManager.h>
#include <Foliandra/Utils/EventLoopWatch.h>
#include <QtUtils/DialogPlacement.h>
#include <Splash/AnimatedSplash.h>

#include <glog/logging.h>

#include <QFileOpenEvent>

#include <utility>

namespace Zarvel::PDF {

DoxentaApplication::DoxentaApplication(int& argc, char** argv,
                                       const std::shared_ptr<App::ILifetimeManager>& lifetimeManager)
    : App::Application(argc, argv, lifetimeManager) {
    // The windows controller and the lifetime manager decide when the program ends.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    Zarvel::Util::DialogPlacement::Install();

    SetSplash(std::make_shared<App::AnimatedSplash>());
    if (const std::shared_ptr<App::ISplash> splash = GetSplash()) {
        splash->Show();
    }
    // A direct connection opens the waiting files inside the emit itself. Being connected first,
    // it also runs before slots connected later.
    connect(this, &DoxentaApplication::ApplicationStarted, this, &DoxentaApplication::OpenPendingFiles,
            Qt::DirectConnection);
    // Logging is set up by the time the program starts.
    connect(this, &DoxentaApplication::ApplicationStarted, this, [this] { Util::EventLoopWatch::StartIfVerbose(this); },
            Qt::DirectConnection);
}

DoxentaApplication::~DoxentaApplication() {
    pendingFiles_.clear();
    openFileCallback_ = nullptr;
    // A program that never started still holds its splash; its window must go while the
    // application object exists.
    SetSplash(nullptr);
}

bool DoxentaApplication::IsOpenWithUsed() const { return openWithUsed_; }

// Replaces the earlier callback. After an empty one, file-open events are collected again.
void DoxentaApplication::SetOpenFileCallback(const std::function<void(const QString&)>& callback) {
    openFileCallback_ = callback;
}

void DoxentaApplication::SetCustomizationManager(const std::shared_ptr<App::ICustomizationManager>& manager) {
    App::Application::SetCustomizationManager(manager);
    if (manager) {
        const int major = manager->GetProductVersion().Major();
        QCoreApplication::setApplicationName(QString::fromStdString(manager->GetApplicationName()) +
                                             QString::number(major));
    }
}

bool DoxentaApplication::event(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) {
        emit LanguageChanged();
    } else if (e->type() == QEvent::FileOpen) {
        if (auto* fileOpen = dynamic_cast<QFileOpenEvent*>(e)) {
            if (openFileCallback_) {
                // Set before the call, so code run by the callback already sees IsOpenWithUsed as
                // true.
                openWithUsed_ = true;
                openFileCallback_(fileOpen->file());
                VLOG(30) << "Zarvel::PDF::DoxentaApplication::event: Attempt to open file from context menu";
            } else {
                pendingFiles_.append(fileOpen->file());
                VLOG(30) << "Zarvel::PDF::DoxentaApplication::event: "
                            "Attempt to open file from context menu without valid callback";
            }
        }
    }
    // Language and file-open events go on to Qt's own handling too.
    return QApplication::event(e);
}

// Without a callback the files stay listed for a later ApplicationStarted. Files opened here leave
// openWithUsed_ unchanged.
void DoxentaApplication::OpenPendingFiles() {
    if (pendingFiles_.isEmpty() || !openFileCallback_) {
        return;
    }
    VLOG(30) << "Zarvel::PDF::DoxentaApplication::OpenPendingFiles: Attempt to open file(s): "
             << pendingFiles_.size();
    // The callback may open a nested event loop; work on a copy.
    const QStringList files = std::exchange(pendingFiles_, {});
    for (const QString& file : files) {
        openFileCallback_(file);
    }
}

}  // namespace Zarvel::PDF
