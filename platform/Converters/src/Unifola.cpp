/*
 * Merges PDFs and images into one PDF, in the order of the task's files. MergeDocs first has
 * ImageInputs turn the images into PDFs; then Impl::Merge runs in one go, creating a target
 * document in the registry, opening and appending each input, saving a copy and closing what it
 * opened. The first input that fails ends the merge and is named in the result. Cancel drops the
 * ImageInputs, so it can stop a merge only while the images are being prepared, and Done is then
 * not called.
 */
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

#include <stdexcept>
#include <string>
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
        // One folder serves all merges of this object. Each gets a subfolder of its own, as the
        // file name in it is the same.
        if (!folder || !folder->IsValid())
            folder = Zarvel::Core::MakeWorkFolder();
        if (!folder->IsValid())
            return {};
        const QString sub = folder->Path() + "/" + QString::fromStdString(nameGenerator->GenerateName());
        // mkdir also fails when the name is taken, so an earlier result is not overwritten; the
        // merge then fails for want of a path.
        if (!QDir().mkdir(sub))
            return {};
        return ioPath((sub + "/merged.pdf").toStdString());
    }

    Result Merge(const Task& task, const std::vector<ImageInputs::Prepared>& prepared);

    std::shared_ptr<IFileSystem> fileSystem;
    std::shared_ptr<IDocumentRegistry> registry;
    std::shared_ptr<IFileNameGenerator> nameGenerator;
    std::shared_ptr<Converter> images;
    // Results saved without a given output path lie here, so it is kept after the merge, unlike
    // the inputs below.
    std::unique_ptr<Zarvel::Core::TemporaryFolder> folder;
    // The images' PDFs of the running merge; they go with it, after the engine has closed them.
    std::unique_ptr<ImageInputs> inputs;
};

Unifola::Unifola(std::shared_ptr<IFileSystem> fileSystem, std::shared_ptr<IDocumentRegistry> registry,
                 std::shared_ptr<IFileNameGenerator> nameGenerator,
                 std::shared_ptr<Converter::AbstractConverter> images)
    : impl(std::make_unique<Impl>(std::move(fileSystem), std::move(registry), std::move(nameGenerator),
                                  std::move(images))) {}

Unifola::~Unifola() = default;

void Unifola::MergeDocs(const Task& task, Done done) {
    QStringList paths;
    for (const File& file : task.files)
        paths << QString::fromStdString(file.path.utf8string());
    // Replacing an older ImageInputs cancels its preparation, so the earlier task's Done is not
    // called.
    impl->inputs = std::make_unique<ImageInputs>(impl->images);
    // Preparation stops at the first image that fails, since Merge gives up at that file anyway.
    impl->inputs->Prepare(paths, true, {}, [this, task, done](const std::vector<ImageInputs::Prepared>& prepared) {
        const Result result = impl->Merge(task, prepared);
        // The images' PDFs may go now that Merge has closed them. done comes last, because it may
        // destroy this object.
        impl->inputs.reset();
        done(result);
    });
}

void Unifola::Cancel() { impl->inputs.reset(); }

IMergeWorker::Result Unifola::Impl::Merge(const Task& task, const std::vector<ImageInputs::Prepared>& prepared) {
    static const char* const kWhere = "Zarvel::PDF::Service::Unifola::MergeDocs: ";
    // Returned on every failure: it lists all inputs, has no output path, and names the unusable
    // file when one input is to blame.
    Result failed;
    for (const File& file : task.files)
        failed.files.push_back(file.path);
    if (task.files.empty()) {
        LOG(WARNING) << kWhere << "nothing to merge";
        return failed;
    }
    IDocumentRegistry& engine = *registry;
    const long long target = engine.Create();
    if (target < 0)
        return failed;
    std::vector<long long> opened;
    bool ok = true;
    // Prepared holds one entry per file in the same order, so the two lists are walked side by
    // side.
    auto given = prepared.begin();
    for (const File& file : task.files) {
        const ImageInputs::Prepared& input = *given++;
        const QString path = QString::fromStdString(file.path.utf8string());
        // Tested first, because the entries after a failed image are blank; the break keeps the
        // loop from reaching them.
        if (input.error) {
            LOG(WARNING) << kWhere << "cannot convert " << file.path << ", error " << int(*input.error);
            failed.unusable = file.path;
            failed.tooComplex = *input.error == Converter::AbstractConverter::TooComplex;
            ok = false;
            break;
        }
        if (!ImageInputs::IsImage(path) && QFileInfo(path).suffix().toLower() != "pdf") {
            LOG(WARNING) << kWhere << "cannot merge " << file.path;
            failed.unusable = file.path;
            ok = false;
            break;
        }
        // An image is opened from its converted PDF, a PDF from its own path. Log messages and the
        // result name the original file in both cases.
        const ioPath pdf = ImageInputs::IsImage(path) ? ioPath(input.path.toStdString()) : file.path;
        const long long id = (file.password.empty() ? engine.Open(pdf) : engine.Open(pdf, file.password)).first;
        if (id < 0) {
            LOG(WARNING) << kWhere << "cannot open " << file.path;
            failed.unusable = file.path;
            ok = false;
            break;
        }
        // Noted before the append, so that the input is closed below even when the append fails.
        opened.push_back(id);
        // Each input's outline comes along under an entry named by its file.
        const std::string title = QFileInfo(path).fileName().toStdString();
        std::string why = "the engine could not copy its pages";
        try {
            // An append may fail by returning false or by throwing. Both must end in the loop's
            // break, as an exception leaving this method would keep the target and the inputs
            // open.
            ok = engine.AppendToMerge(id, target, title);
        } catch (const std::exception& error) {
            why = error.what();
            ok = false;
        }
        if (!ok) {
            LOG(WARNING) << kWhere << "cannot import " << file.path << ": " << why;
            failed.unusable = file.path;
            break;
        }
    }
    ioPath output = task.output.empty() ? FreshOutput() : task.output;
    // The order matters: a failed merge or a missing output path stops here before the save, and
    // so does a target without pages.
    ok = ok && !output.empty() && engine.GetView(target)->GetPageCount() > 0 &&
         engine.GetController(target)->SaveCopy(output);
    // Done just for a file in the private folder; one at the caller's own path is left as SaveCopy
    // made it.
    if (ok && task.output.empty())
        Zarvel::Core::MakePrivateFile(QString::fromStdString(output.utf8string()));
    // Reached on success and failure alike. It must come before MergeDocs drops the ImageInputs,
    // whose PDFs may be among the open documents.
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
