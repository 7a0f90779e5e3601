#include <Foliandra/Model/CloudFilesController.h>

#include <Docfila/FileInfo.h>
#include <Docfila/IHashCalculator.h>
#include <Facetta/AbstractCloudManager.h>
#include <Facetta/AbstractFileManager.h>
#include <Foliandra/Model/FilesModel.h>
#include <Foliandra/Settings/ICloudAccountSettings.h>
#include <Foundation/IFileSystem.h>

#include <QQmlApplicationEngine>
#include <QQmlContext>

namespace Zarvel::PDF {

struct CloudFilesController::Impl {
    std::shared_ptr<AbstractFileManager> files;
    std::shared_ptr<Cloud::AbstractCloudManager> cloud;
    std::shared_ptr<const Settings::ICloudAccountSettings> settings;
    std::shared_ptr<IFileSystem> fileSystem;
    std::shared_ptr<IHashCalculator> hashCalculator;
    FilesModel* model = nullptr;
};

CloudFilesController::CloudFilesController(const std::shared_ptr<AbstractFileManager>& files,
                                           const std::shared_ptr<Cloud::AbstractCloudManager>& cloud,
                                           const std::shared_ptr<const Settings::ICloudAccountSettings>& settings,
                                           const std::shared_ptr<IFileSystem>& fileSystem,
                                           const std::shared_ptr<IHashCalculator>& hashCalculator, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>()) {
    d->files = files;
    d->cloud = cloud;
    d->settings = settings;
    d->fileSystem = fileSystem;
    d->hashCalculator = hashCalculator;
    d->model = new FilesModel(this);
    d->model->SetFileManager(files);
}

CloudFilesController::~CloudFilesController() = default;

void CloudFilesController::AttachToQmlEngine(QQmlApplicationEngine* engine) {
    engine->rootContext()->setContextProperty(QStringLiteral("cloudFilesModel"), d->model);
    engine->rootContext()->setContextProperty(QStringLiteral("cloudFilesController"), this);
}

QPointer<FilesModel> CloudFilesController::GetModel() const { return d->model; }

void CloudFilesController::AddFile(const std::shared_ptr<FileInfo>&) {}
void CloudFilesController::AddFiles(const QList<std::shared_ptr<FileInfo>>&) {}
void CloudFilesController::ClearFiles() {}
void CloudFilesController::RemoveFile(const std::shared_ptr<FileInfo>&) {}
void CloudFilesController::RemoveFiles(const QList<std::shared_ptr<FileInfo>>&) {}
void CloudFilesController::RenameFiles(const QStringList&, const QString&) {}
void CloudFilesController::FileSaved(const ioPath&) {}
QString CloudFilesController::MakeCopyFileName(const QString& path) { return path; }
void CloudFilesController::openFiles(QStringList) {}
void CloudFilesController::removeFiles(QStringList) {}
void CloudFilesController::uploadFiles(QList<QUrl>) {}
void CloudFilesController::downloadFiles(QStringList) {}
void CloudFilesController::syncFiles(const QStringList&) {}

}  // namespace Zarvel::PDF
