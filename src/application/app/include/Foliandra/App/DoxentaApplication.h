#pragma once

#include <Application/Application.h>

#include <QStringList>

#include <functional>
#include <memory>

namespace Zarvel::PDF {

// The product's application object: shows the splash, turns file-open events into calls of
// the open-file callback (keeping those that come before it until the start), and reports
// language changes.
class DoxentaApplication : public App::Application {
    Q_OBJECT
public:
    DoxentaApplication(int& argc, char** argv, const std::shared_ptr<App::ILifetimeManager>& lifetimeManager);
    ~DoxentaApplication() override;

    // True once a file-open event went to the callback directly.
    bool IsOpenWithUsed() const;
    // Pending files are handed over on the next ApplicationStarted, not here.
    void SetOpenFileCallback(const std::function<void(const QString&)>& callback);
    // Also names the application after the product and its major version ("Reader7").
    void SetCustomizationManager(const std::shared_ptr<App::ICustomizationManager>& manager);

signals:
    void ActivateMainWindow();
    void LanguageChanged();
    void ApplicationStarted();
    void AutoUpdateCheckRequested();

protected:
    bool event(QEvent* e) override;

private:
    void OpenPendingFiles();

    std::function<void(const QString&)> openFileCallback_;
    bool openWithUsed_ = false;
    QStringList pendingFiles_;
};

}  // namespace Zarvel::PDF
