/*
 * Keeps the start page's files mode and files view as plain integers in memory and registers the
 * type so that QML can create it. Values are stored exactly as given, with no range check and no
 * signal.
 */
#include <Foliandra/Settings/StartPageSettings.h>

#include <Foliandra/QML/QmlRegistration.h>

namespace Zarvel::PDF::Settings {

StartPageSettings::StartPageSettings(QObject* parent) : QObject(parent) {}

StartPageSettings::~StartPageSettings() = default;

int StartPageSettings::getFilesMode() {
    return filesMode_;
}

int StartPageSettings::getFilesView() {
    return filesView_;
}

void StartPageSettings::setFilesMode(int filesMode) {
    filesMode_ = filesMode;
}

void StartPageSettings::setFilesView(int filesView) {
    filesView_ = filesView;
}

}  // namespace Zarvel::PDF::Settings

FOLIANDRA_QML_REGISTER(CreatableType<Zarvel::PDF::Settings::StartPageSettings>("StartPageSettings"),
                       "com.zarvel.qmlsettings")
