#pragma once

#include <QString>

#include <memory>

namespace Zarvel::App {

class ICustomizationManager;

class AppManager {
public:
    // The id under which the application `appId` joins the router: the organisation id, "_" and
    // the application id ("zarvel_doxenta").
    static QString GetCurrentConnectId(const std::shared_ptr<ICustomizationManager>& customization,
                                       const QString& appId);
};

}  // namespace Zarvel::App
