#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QQmlApplicationEngine;

namespace Zarvel::App {
class ICustomizationManager;
}

namespace Zarvel::PDF::QML {

// Tells QML which controls the customization file "DoxentaCustom.ini" hides or disables,
// by object name, and passes two requests on to the customization manager.
class CustomizationManagerProxyToQML : public QObject {
    Q_OBJECT
public:
    CustomizationManagerProxyToQML(const std::shared_ptr<App::ICustomizationManager>& manager,
                                   QQmlApplicationEngine* engine, QObject* parent);
    ~CustomizationManagerProxyToQML() override;

    Q_INVOKABLE QString getProductNameWithOrgVersioned();
    // Hands the named control under the main window's root object to the manager.
    Q_INVOKABLE void updateControls(const QString& objectName);
    // type 0: visible (not under HIDE); type 1: enabled (not under DISABLE).
    Q_INVOKABLE bool getAvailable(const QString& objectName, int type);

private:
    void LoadControlsSettings();

    std::shared_ptr<App::ICustomizationManager> manager_;
    QPointer<QQmlApplicationEngine> engine_;
    std::map<std::string, std::vector<std::string>> controls_;
};

}  // namespace Zarvel::PDF::QML
