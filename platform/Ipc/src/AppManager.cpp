/*
 * Builds a connect id from the organization id, an underscore and the application id: "acme" and
 * "app" give "acme_app". Without a customization manager it logs an error and returns the bare
 * application id.
 */
#include <Ipc/AppManager.h>

#include <Customization/ICustomizationManager.h>

#include <glog/logging.h>

namespace Zarvel::App {

QString AppManager::GetCurrentConnectId(const std::shared_ptr<ICustomizationManager>& customization,
                                        const QString& appId) {
    if (!customization) {
        LOG(ERROR) << "Zarvel::App::AppManager::GetCurrentConnectId: no customization manager";
        return appId;
    }
    return QString::fromStdString(customization->GetOrganizationId()) + QLatin1Char('_') + appId;
}

}  // namespace Zarvel::App
