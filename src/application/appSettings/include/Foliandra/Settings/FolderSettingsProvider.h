#pragma once

#include <Foliandra/Settings/IDefaultFolderProvider.h>

#include <QString>

#include <memory>

namespace Zarvel::App {
class ISettingsManager;
}

namespace Zarvel::PDF::Settings::Default {

// Reads "lastDocumentsFolder" and "lastImagesFolder". The default folders (the product folder
// inside Documents and Pictures) and the getting-started folder are created when missing.
class FolderSettingsProvider : public IDefaultFolderProvider {
public:
    static constexpr const char* kGettingStartedFolderName = "GettingStarted22";

    explicit FolderSettingsProvider(const std::shared_ptr<App::ISettingsManager>& settings);

    QUrl GetDocumentsFolder() override;
    QUrl GetImagesFolder() override;
    void SetDocumentsFolder(const QUrl& filePath) override;
    void SetImagesFolder(const QUrl& filePath) override;

private:
    QString documentsFolder_;
    QString imagesFolder_;
};

}  // namespace Zarvel::PDF::Settings::Default
