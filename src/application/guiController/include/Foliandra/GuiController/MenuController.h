#pragma once

#include <QObject>

#include <memory>

namespace Zarvel::App {
class ICustomizationManager;
class ILinksManager;
class ILookAndFeelManager;
}  // namespace Zarvel::App

namespace Zarvel::PDF {

// The help part of the menu bar ("menuController"): the help, support and privacy links, the
// about box, and the language, getting-started, update and shortcuts requests as signals.
class MenuController : public QObject {
    Q_OBJECT
public:
    // Throws std::logic_error when a collaborator is null.
    MenuController(const std::shared_ptr<App::ILinksManager>& links,
                   const std::shared_ptr<App::ILookAndFeelManager>& lookAndFeel,
                   const std::shared_ptr<App::ICustomizationManager>& customization, QObject* parent = nullptr);
    ~MenuController() override;

    Q_INVOKABLE void onHelpUrlClicked();
    Q_INVOKABLE void onContactSupportClicked();
    Q_INVOKABLE void onPrivacyUrlClicked();
    // Returns when the about box is closed.
    Q_INVOKABLE void showAboutDialog();
    Q_INVOKABLE void onShortcutWindowRequest();

signals:
    void HandleShortcutWindowRequest();
    void HandleLocaleChanged(int index);
    void HandleOpenGettingStarted();
    void HandleCheckForUpdatesClicked();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::PDF
