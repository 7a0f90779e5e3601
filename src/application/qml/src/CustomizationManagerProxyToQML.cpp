/*
 * Gives QML access to customization: whether a named control is hidden or disabled, the product
 * name, and an update of one control by name. The lists of names come from an ini file in the
 * program folder, read during construction, and getAvailable answers from them. For updates, the
 * object is searched for under the main window and passed on to the manager.
 */
#include <Foliandra/QML/CustomizationManagerProxyToQML.h>

#include <Customization/ICustomizationManager.h>
#include <Foundation/AppLocations.h>

#include <glog/logging.h>

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>

namespace Zarvel::PDF::QML {

namespace {
constexpr const char* kCustomizationFile = "DoxentaCustom.ini";
constexpr const char* kMainWindowName = "DoxentaMainWindow";
const char* const kListNames[] = {"HIDE", "DISABLE"};
}  // namespace

CustomizationManagerProxyToQML::CustomizationManagerProxyToQML(
    const std::shared_ptr<App::ICustomizationManager>& manager, QQmlApplicationEngine* engine, QObject* parent)
    : QObject(parent), manager_(manager), engine_(engine) {
    LoadControlsSettings();
}

CustomizationManagerProxyToQML::~CustomizationManagerProxyToQML() = default;

void CustomizationManagerProxyToQML::LoadControlsSettings() {
    const auto folder = Core::AppLocations::GetLocations().GetProgramFolder();
    const QString file = QString::fromStdString((folder / kCustomizationFile).utf8string());
    const QSettings settings(file, QSettings::IniFormat);
    controls_.clear();
    for (const QString& key : settings.allKeys()) {
        // A key counts if it contains _CONTROL and a list name followed by an underscore, so
        // HIDE_CONTROLS feeds the HIDE list. A key holding both list names feeds both lists.
        if (!key.contains("_CONTROL")) {
            continue;
        }
        for (const char* list : kListNames) {
            if (!key.contains(QString::fromLatin1(list) + "_")) {
                continue;
            }
            auto& names = controls_[list];
            // One value can hold several names separated by whitespace, and several keys can add
            // to the same list.
            const QStringList pieces =
                settings.value(key).toString().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
            for (const QString& piece : pieces) {
                names.push_back(piece.toStdString());
            }
        }
    }
}

QString CustomizationManagerProxyToQML::getProductNameWithOrgVersioned() {
    return QString::fromStdString(manager_->GetProductNameWithOrgVersioned());
}

void CustomizationManagerProxyToQML::updateControls(const QString& objectName) {
    if (engine_.isNull()) {
        return;
    }
    for (QObject* root : engine_->rootObjects()) {
        if (root->objectName() != kMainWindowName) {
            continue;
        }
        QObject* target = root->objectName() == objectName ? root : nullptr;
        if (target == nullptr) {
            // Visual items are tried first, so one of them wins over another kind of object with
            // the same name.
            target = root->findChild<QQuickItem*>(objectName);
        }
        if (target == nullptr) {
            target = root->findChild<QObject*>(objectName);
        }
        if (target == nullptr) {
            return;
        }
        manager_->UpdateControls(target);
    }
}

bool CustomizationManagerProxyToQML::getAvailable(const QString& objectName, int type) {
    if (engine_.isNull()) {
        return true;
    }
    // The type is an index into kListNames: 0 asks about HIDE, 1 about DISABLE. A name is
    // available unless it is listed, and an unknown type also gives true.
    if (type != 0 && type != 1) {
        LOG(ERROR) << "CustomizationManagerProxyToQML::getAvailable: Unknown type of objectName control: " << type;
        return true;
    }
    const auto& names = controls_[kListNames[type]];
    return std::find(names.begin(), names.end(), objectName.toStdString()) == names.end();
}

}  // namespace Zarvel::PDF::QML
