#include <Converters/Unifola.h>

#include <Converters/ImageInputs.h>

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

class Unifola::Impl {
public:
    using Converter = Zarvel::PDF::Converter::AbstractConverter;

    Impl(std::shared_ptr<IFileSystem> fs, std::shared_ptr<IDocumentRegistry> documentRegistry,
         std::shared_ptr<IFileNameGenerator> names, std::shared_ptr<Converter> imageConverter)
        : fileSystem(std::move(fs)),
          registry(std::move(documentRegistry)),
          nameGenerator(std::move(names)),
          images(std::move(imageConverter)) {
        if (!fileSystem || !registry || !nameGenerator || !images)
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
    std::shared_ptr<Converter> images;
    std::unique_ptr<QTemporaryDir> folder;
};

Unifola::Unifola(std::shared_ptr<IFileSystem> fileSystem, std::shared_ptr<IDocumentRegistry> registry,
                 std::shared_ptr<IFileNameGenerator> nameGenerator,
                 std::shared_ptr<Converter::AbstractConverter> images)
    : impl(std::make_unique<Impl>(std::move(fileSystem), std::move(registry), std::move(nameGenerator),
                                  std::move(images))) {}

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
    // The images' PDFs; gone with the merge, after the engine has closed them.
    ImageInputs images(impl->images);
    bool ok = true;
    for (const File& file : task.files) {
        const QString path = QString::fromStdString(file.path.utf8string());
        ioPath input = file.path;
        if (ImageInputs::IsImage(path)) {
            const ImageInputs::Converted converted = images.AsPdf(path);
            if (converted.error) {
                LOG(WARNING) << kWhere << "cannot convert " << file.path << ", error " << int(*converted.error);
                failed.unusable = file.path;
                failed.tooComplex = *converted.error == Converter::AbstractConverter::TooComplex;
                ok = false;
                break;
            }
            input = ioPath(converted.pdf.toStdString());
        } else if (QFileInfo(path).suffix().toLower() != "pdf") {
            LOG(WARNING) << kWhere << "cannot merge " << file.path;
            failed.unusable = file.path;
            ok = false;
            break;
        }
        const long long id = (file.password.empty() ? engine.Open(input) : engine.Open(input, file.password)).first;
        if (id < 0) {
            LOG(WARNING) << kWhere << "cannot open " << file.path;
            failed.unusable = file.path;
            ok = false;
            break;
        }
        opened.push_back(id);
        try {
            engine.ImportAllPages(id, target, static_cast<uint32_t>(engine.GetView(target)->GetPageCount()));
        } catch (const std::exception& error) {
            LOG(WARNING) << kWhere << "cannot import " << file.path << ": " << error.what();
            failed.unusable = file.path;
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
