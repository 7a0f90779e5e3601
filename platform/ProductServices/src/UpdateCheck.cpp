/*
 * Answers an update check with a message box, or with just a verbose log line when the check is
 * silent. Both paths end in the caller's callback, if there is one.
 */
#include <ProductServices/UpdateCheck.h>

#include <Customization/ICustomizationManager.h>

#include <QCoreApplication>
#include <QMessageBox>

#include <glog/logging.h>

namespace Zarvel::App::UpdateManager {

void CheckForUpdates(const Initializer& initializer) {
    if (initializer.silentMode == Silent) {
        VLOG(30) << "Zarvel::App::UpdateManager::CheckForUpdates: silent check, nothing to do";
    } else {
        // Without a customization the application's own name fills the message.
        const QString product = initializer.customization
                                    ? QString::fromStdString(initializer.customization->GetProductName())
                                    : QCoreApplication::applicationName();
        QMessageBox box(QMessageBox::Information, QCoreApplication::translate("UpdateManager", "Check for updates"),
                        QCoreApplication::translate("UpdateManager",
                                                    "Updates of %1 come through your system's package manager. "
                                                    "Use it to look for a newer version.")
                            .arg(product),
                        QMessageBox::Ok, initializer.parent);
        box.setObjectName(QStringLiteral("updateCheckBox"));
        // Plain text keeps markup characters in the product name from being interpreted.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    // exec blocks, so after a user's check this runs once the box is closed; after a silent check
    // it runs at once.
    if (initializer.callback) {
        initializer.callback();
    }
}

}  // namespace Zarvel::App::UpdateManager
