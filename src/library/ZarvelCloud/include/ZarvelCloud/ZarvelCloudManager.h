#pragma once

#include <Facetta/AbstractCloudManager.h>

#include <memory>

namespace Zarvel::PDF {
class IFileSystem;
class IHashCalculator;
namespace Settings {
class ICloudAccountSettings;
}
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::Cloud {

class ICloudProtocol;

// The cloud storage over the cloud protocol: starts each request, keeps the ids it still waits
// for and turns every outcome into a signal. Refreshes the cloud list on a timer when the
// settings ask for it. Downloads land under a safe name inside the chosen folder and never
// overwrite an unrelated file; previews go into a private cache folder.
class ZarvelCloudManager : public AbstractCloudManager {
    Q_OBJECT
public:
    ZarvelCloudManager(const std::shared_ptr<ICloudProtocol>& protocol,
                       const std::shared_ptr<IHashCalculator>& hashCalculator,
                       const std::shared_ptr<IFileSystem>& fileSystem,
                       const std::shared_ptr<Settings::ICloudAccountSettings>& settings);
    // Cancels every request still running; emits nothing.
    ~ZarvelCloudManager() override;

    void Authorization(const QString& token) override;
    void Logout() override;
    void Upload(const std::shared_ptr<FileInfo>& file) override;
    void Upload(const QString& path) override;
    void Upload(const QList<QString>& paths) override;
    void Download(const std::shared_ptr<FileInfo>& file, const QString& folder) override;
    void Download(const QList<std::shared_ptr<FileInfo>>& files, const QString& folder) override;
    void RetrieveFilesList() override;
    void RemoveFile(const std::shared_ptr<FileInfo>& file) override;
    void CancelUploading(const QString& path) override;
    void CancelDownloading(const std::shared_ptr<FileInfo>& file) override;
    void UserQuota() override;
    void RetrieveFilePreview(const std::shared_ptr<FileInfo>& file, PreviewSizes::PreviewSize size,
                             const QSize& pixels) override;

    // True while an upload or a download that this manager started runs.
    bool IsSyncInProgressWithCloud() const;

    // The folder of the preview pictures, private to the user.
    static QString PreviewFolder();
    // The local name a cloud file name gets: one path component, never "." or "..".
    static QString SafeFileName(const QString& cloudName);
    // The name a cloud file is listed and shown under: without characters that draw nothing,
    // break the line or reorder the text.
    static QString ShownFileName(const QString& cloudName);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace Zarvel::PDF::Cloud
