#pragma once

#include <Foliandra/Model/CloudFilesController.h>
#include <Foliandra/Model/FilesModel.h>

#include <ZarvelCloud/ZarvelCloudFilesManager.h>
#include <ZarvelCloud/ZarvelCloudManager.h>
#include <ZarvelCloudTestSupport/FakeCloudProtocol.h>
#include <ZarvelCloudTestSupport/FixedCloudSettings.h>
#include <ZarvelCloudTestSupport/RecordingCloudStorage.h>

#include <CloudProtocol/ZarvelCloudProtocol.h>
#include <Diskwell/FSOnIOTypes.h>
#include <Docfila/FileInfo.h>
#include <Docfila/Md5HashCalculator.h>
#include <TestSupport/ModalDialogDriver.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zarvel::PDF::Testing {

inline std::string Md5Of(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Where downloads go: below the sandboxed home.
inline QString DownloadFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Folvane by Zarvel";
}

inline FileInfo::CloudInfo CloudSide(const std::string& id, const std::string& name, const std::string& md5) {
    return FileInfo::CloudInfo(id, name, 100, true, QUrl(), QDateTime::currentDateTimeUtc(),
                               QDateTime::currentDateTimeUtc(), 0, md5);
}

// A protocol that creates the download target at once and removes it when the download does
// not finish, as the real one does.
class DownloadingProtocol : public Cloud::Testing::FakeCloudProtocol {
public:
    qint64 downloadFile(const FileFieldData& data, FileAbility::Completion&& completion, Progress&& progress) override {
        const qint64 id = FakeCloudProtocol::downloadFile(data, std::move(completion), std::move(progress));
        if (id != -1) {
            WriteFile(Target(id), {});
        }
        return id;
    }
    QString Target(qint64 id) const {
        for (const Call& call : calls) {
            if (call.id == id) {
                return call.fields.value(Social::ZarvelCloudProtocol::FILE_NAME);
            }
        }
        return {};
    }
    // Ends the last download: with the bytes on success, else the target goes again.
    void FinishLastDownload(Social::RequestResult result, const QByteArray& bytes = {}) {
        const qint64 id = lastId("downloadFile");
        if (result == Social::RequestResult::Success) {
            WriteFile(Target(id), bytes);
        } else {
            QFile::remove(Target(id));
        }
        finishDownload(id, result);
    }
};

// Runs the next modal windows one after the other, each with its own action.
class DialogScript {
public:
    explicit DialogScript(std::vector<Zarvel::Test::ModalDialogDriver::Action> steps) : steps_(std::move(steps)) {
        Arm();
    }
    size_t Done() const { return done_; }

private:
    void Arm() {
        if (done_ < steps_.size()) {
            driver_.onNext([this](QWidget* dialog) {
                auto step = steps_.at(done_++);
                step(dialog);
                Arm();
            });
        }
    }
    std::vector<Zarvel::Test::ModalDialogDriver::Action> steps_;
    size_t done_ = 0;
    Zarvel::Test::ModalDialogDriver driver_;
};

// The real cloud manager over a protocol of the test's, the real cloud files manager over a
// store in memory, and the controller over both.
class CloudStackTest : public ::testing::Test {
protected:
    void MakeStack(const std::shared_ptr<Cloud::ICloudProtocol>& protocol) {
        manager = std::make_shared<Cloud::ZarvelCloudManager>(protocol, std::make_shared<Md5HashCalculator>(),
                                                              std::make_shared<FSOnIOTypes>(), settings);
        files = std::make_shared<Cloud::ZarvelCloudFilesManager>(storage, std::make_shared<FSOnIOTypes>(),
                                                                 std::make_shared<Md5HashCalculator>());
        controller = std::make_shared<CloudFilesController>(files, manager, settings, std::make_shared<FSOnIOTypes>(),
                                                            std::make_shared<Md5HashCalculator>());
    }

    std::shared_ptr<Cloud::Testing::FixedCloudSettings> settings =
        std::make_shared<Cloud::Testing::FixedCloudSettings>();
    std::shared_ptr<Cloud::Testing::RecordingCloudStorage> storage =
        std::make_shared<Cloud::Testing::RecordingCloudStorage>();
    std::shared_ptr<Cloud::ZarvelCloudManager> manager;
    std::shared_ptr<Cloud::ZarvelCloudFilesManager> files;
    std::shared_ptr<CloudFilesController> controller;
};

// The stack over a protocol that the test completes by hand.
class CloudFilesTest : public CloudStackTest {
protected:
    CloudFilesTest() { MakeStack(protocol); }

    QString LocalPath(const QString& name) const { return QDir(local).filePath(name); }

    // A cloud document named `id`.pdf; with local bytes it has a local file, synchronised when
    // they are the cloud bytes.
    std::shared_ptr<FileInfo> AddRecord(const std::string& id, const QByteArray& cloudBytes,
                                        const QByteArray* localBytes = nullptr) {
        auto record = std::make_shared<FileInfo>(CloudSide(id, id + ".pdf", Md5Of(cloudBytes)));
        if (localBytes) {
            const QString path = LocalPath(QString::fromStdString(id) + ".pdf");
            WriteFile(path, *localBytes);
            // Both copies were the same once; a local change then shows as Upload.
            record->SetPath(ioPath(path.toStdString()), Md5Of(*localBytes), Md5Of(cloudBytes));
        }
        files->Add(record);
        return files->GetFileInfo(QString::fromStdString(id));
    }
    // A document whose local and cloud copies both changed since they were the same.
    std::shared_ptr<FileInfo> AddConflict(const std::string& id, const QByteArray& cloudBytes,
                                          const QByteArray& localBytes, const std::string& cloudName = {}) {
        auto record = std::make_shared<FileInfo>(
            CloudSide(id, cloudName.empty() ? id + ".pdf" : cloudName, Md5Of(cloudBytes)));
        const QString path = LocalPath(QString::fromStdString(id) + ".pdf");
        WriteFile(path, localBytes);
        record->SetPath(ioPath(path.toStdString()), Md5Of(localBytes), "md5-of-the-last-common-copy");
        files->Add(record);
        return files->GetFileInfo(QString::fromStdString(id));
    }
    int State(const std::string& id) { return files->GetFileInfo(QString::fromStdString(id))->GetCloudStatus(); }
    // The cloud ids that uploads named ("" for a new document), in order.
    std::vector<QString> UploadIds() const {
        std::vector<QString> ids;
        for (const auto& call : protocol->callsOf("uploadFile")) {
            ids.push_back(call.fields.value(Social::ZarvelCloudProtocol::ID));
        }
        return ids;
    }
    std::vector<QString> UploadPaths() const {
        std::vector<QString> paths;
        for (const auto& call : protocol->callsOf("uploadFile")) {
            paths.push_back(call.path);
        }
        return paths;
    }
    // Downloads that started.
    size_t Downloads() const {
        size_t started = 0;
        for (const auto& call : protocol->callsOf("downloadFile")) {
            started += call.id != -1 ? 1 : 0;
        }
        return started;
    }

    Zarvel::Test::TempDir localDir;
    QString local = localDir.path();
    std::shared_ptr<DownloadingProtocol> protocol = std::make_shared<DownloadingProtocol>();
};

}  // namespace Zarvel::PDF::Testing
