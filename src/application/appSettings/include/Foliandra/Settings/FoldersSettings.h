#pragma once

#include <Foliandra/Utils/DelayedWrite.h>

#include <QObject>
#include <QUrl>

#include <memory>

namespace Zarvel::App {
class ISettingsManager;
}

namespace Zarvel::PDF::Settings {

class IDefaultFolderProvider;

// The documents and images folders of the file dialogs (QML "FoldersSettings"). Both are
// written shortly after a change and when the object goes.
class FoldersSettings : public QObject {
    Q_OBJECT
public:
    // Over a private store in memory: defaults only, nothing reaches the user's settings.
    explicit FoldersSettings(QObject* parent = nullptr);
    explicit FoldersSettings(const std::shared_ptr<App::ISettingsManager>& settings,
                             QObject* parent = nullptr);
    ~FoldersSettings() override;

    Q_INVOKABLE QUrl getDocumentsFolder();
    Q_INVOKABLE QUrl getImagesFolder();
    Q_INVOKABLE void setDocumentsFolder(const QUrl& filePath);
    Q_INVOKABLE void setImagesFolder(const QUrl& filePath);

private:
    void Save();

    std::shared_ptr<App::ISettingsManager> settings_;
    std::shared_ptr<IDefaultFolderProvider> provider_;
    Util::DelayedWrite delayedSave_;
};

}  // namespace Zarvel::PDF::Settings
