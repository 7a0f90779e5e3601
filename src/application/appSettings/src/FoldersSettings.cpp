/*
 * Offers the dialog folders to QML and adds saving to the folder provider, which only reads the
 * store. A setter hands the chosen file's URL to the provider and schedules a save, which later
 * writes both folders.
 */
#include <Foliandra/Settings/FoldersSettings.h>

#include "MemorySettingsManager.h"

#include <Foliandra/QML/QmlRegistration.h>
#include <Foliandra/Settings/FolderSettingsProvider.h>
#include <Settings/ISettingsManager.h>

namespace Zarvel::PDF::Settings {

// Without a store from the caller, the folders last only as long as this object.
FoldersSettings::FoldersSettings(QObject* parent)
    : FoldersSettings(CreateMemorySettingsManager(), parent) {}

FoldersSettings::FoldersSettings(const std::shared_ptr<App::ISettingsManager>& settings,
                                 QObject* parent)
    : QObject(parent),
      settings_(settings),
      provider_(std::make_shared<Default::FolderSettingsProvider>(settings)),
      delayedSave_([this] { Save(); }) {}

// The provider and the store still exist while this body runs, so a pending change is not lost.
FoldersSettings::~FoldersSettings() {
    Save();
}

QUrl FoldersSettings::getDocumentsFolder() {
    return provider_->GetDocumentsFolder();
}

QUrl FoldersSettings::getImagesFolder() {
    return provider_->GetImagesFolder();
}

void FoldersSettings::setDocumentsFolder(const QUrl& filePath) {
    provider_->SetDocumentsFolder(filePath);
    delayedSave_.Schedule();
}

void FoldersSettings::setImagesFolder(const QUrl& filePath) {
    provider_->SetImagesFolder(filePath);
    delayedSave_.Schedule();
}

void FoldersSettings::Save() {
    // The keys must match those that FolderSettingsProvider reads, and the values are plain paths,
    // not URLs.
    settings_->SetString("lastDocumentsFolder",
                         provider_->GetDocumentsFolder().toLocalFile().toStdString());
    settings_->SetString("lastImagesFolder", provider_->GetImagesFolder().toLocalFile().toStdString());
}

}  // namespace Zarvel::PDF::Settings

FOLIANDRA_QML_REGISTER(CreatableType<Zarvel::PDF::Settings::FoldersSettings>("FoldersSettings"),
                       "com.zarvel.qmlsettings")
