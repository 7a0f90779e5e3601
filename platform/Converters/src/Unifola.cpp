#include <Converters/Unifola.h>

#include <Foundation/PrivateFiles.h>
#include <Foundation/WorkFolder.h>
#include <Pagiron/IDocumentController.h>
#include <Pagiron/IDocumentView.h>

#include <glog/logging.h>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <stdexcept>
#include <vector>

namespace Zarvel::PDF::Service {
namespace {

const QStringList kMergeable = {"pdf", "png", "jpg", "jpeg", "bmp", "tif", "tiff"};

}  // namespace

class Unifola::Impl {
public:
    Impl(std::shared_ptr<IFileSystem> fs, std::shared_ptr<IDocumentRegistry> documentRegistry,
         std::shared_ptr<IFileNameGenerator> names)
        : fileSystem(std::move(fs)), registry(std::move(documentRegistry)), nameGenerator(std::move(names)) {
        if (!fileSystem || !registry || !nameGenerator)
            throw std::logic_error("NotNull can not initialized by null");
    }

    // A fresh file in a new subfolder of the private folder; empty when none can be made.
    ioPath FreshOutput() {
        if (!folder || !folder->isValid())
            folder = Zarvel::Core::MakeWorkFolder();
        if (!folder->isValid())
            return {};
        const QString sub = folder->path() + "/" + QString::fromStdString(nameGenerator->GenerateName());
        if (!QDir().mkdir(sub))
            return {};
        return ioPath((sub + "/merged.pdf").toStdString());
    }

    std::shared_ptr<IFileSystem> fileSystem;
    std::shared_ptr<IDocumentRegistry> registry;
    std::shared_ptr<IFileNameGenerator> nameGenerator;
    std::unique_ptr<QTemporaryDir> folder;
};

Unifola::Unifola(std::shared_ptr<IFileSystem> fileSystem, std::shared_ptr<IDocumentRegistry> registry,
                 std::shared_ptr<IFileNameGenerator> nameGenerator)
    : impl(std::make_unique<Impl>(std::move(fileSystem), std::move(registry), std::move(nameGenerator))) {}

Unifola::~Unifola() = default;

IMergeWorker::Result Unifola::MergeDocs(const Task& task) {
    static const char* const kWhere = "Zarvel::PDF::Service::Unifola::MergeDocs: ";
    Result failed;
    for (const File& file : task.files)
        failed.files.push_back(file.path);
    if (task.files.empty()) {
        LOG(WARNING) << kWhere << "nothing to merge";
        return failed;
    }
    IDocumentRegistry& engine = *impl->registry;
    const long long target = engine.Create();
    if (target < 0)
        return failed;
    std::vector<long long> opened;
    bool ok = true;
    for (const File& file : task.files) {
        const QString suffix = QFileInfo(QString::fromStdString(file.path.utf8string())).suffix().toLower();
        if (!kMergeable.contains(suffix)) {
            LOG(WARNING) << kWhere << "cannot merge " << file.path;
            ok = false;
            break;
        }
        const long long id = (file.password.empty() ? engine.Open(file.path) : engine.Open(file.path, file.password)).first;
        if (id < 0) {
            LOG(WARNING) << kWhere << "cannot open " << file.path;
            ok = false;
            break;
        }
        opened.push_back(id);
        try {
            engine.ImportAllPages(id, target, static_cast<uint32_t>(engine.GetView(target)->GetPageCount()));
        } catch (const std::exception& error) {
            LOG(WARNING) << kWhere << "cannot import " << file.path << ": " << error.what();
            ok = false;
            break;
        }
    }
    ioPath output = task.output.empty() ? impl->FreshOutput() : task.output;
    ok = ok && !output.empty() && engine.GetView(target)->GetPageCount() > 0 &&
         engine.GetController(target)->SaveCopy(output);
    if (ok && task.output.empty())
        Zarvel::Core::MakePrivateFile(QString::fromStdString(output.utf8string()));
    for (const long long id : opened)
        engine.Close(id);
    engine.Close(target);
    if (!ok)
        return failed;
    Result result;
    result.path = output;
    for (const File& file : task.files)
        result.files.push_back(file.path);
    return result;
}

}  // namespace Zarvel::PDF::Service
