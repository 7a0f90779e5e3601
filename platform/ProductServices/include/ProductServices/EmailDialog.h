#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace Zarvel::App {

class ILinksManager;
class ISettingsManager;

// Asks the user for an e-mail address. Nothing is sent anywhere: a given address is stored.
class AbstractEmailDialog {
public:
    virtual ~AbstractEmailDialog() = default;
    // Shows the dialog modally and returns when the user is done.
    virtual void Run() = 0;
};

class EmailDialogCreator {
public:
    using Factory = std::function<std::unique_ptr<AbstractEmailDialog>(
        const std::shared_ptr<ISettingsManager>& settings,
        const std::shared_ptr<ILinksManager>& links, QWidget* parent)>;

    // The dialog; an address accepted with Ok goes to "Email" of the settings, and "IsRegUser"
    // becomes "1". Empty when no dialog can be made (no settings).
    static std::unique_ptr<AbstractEmailDialog> Create(const std::shared_ptr<ISettingsManager>& settings,
                                                       const std::shared_ptr<ILinksManager>& links,
                                                       QWidget* parent);

    // Makes Create call this factory instead; an empty one restores the built-in dialog.
    static void SetFactory(Factory factory);
};

}  // namespace Zarvel::App
