#include <Converters/Pictavo.h>

#include <Converters/ImageInputs.h>
#include <Converters/PageImage.h>

#include <Foundation/PrivateFiles.h>
#include <Foundation/WorkFolder.h>
#include <Pagiron/IDocumentController.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>

#include <glog/logging.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <map>

namespace Zarvel::PDF::Converter {
namespace {

const QStringList kImageTargets = {"jpg", "png", "bmp", "tif"};

// The service's results go to the destinations given; it names no files of its own.
class NoNames : public IFileNameGenerator {
public:
    std::string GenerateName() override { return {}; }
};

CloudController::Options ForImages(CloudController::Options options) {
    options.imageSources = Service::ImageInputs::Types();
    return options;
}

ioPath ToPath(const QString& path) { return ioPath(path.toUtf8().toStdString()); }

QByteArray WriterFormat(const QString& extension) {
    if (extension == "jpg")
        return "jpeg";
    if (extension == "tif")
        return "tiff";
    return extension.toLatin1();
}

}  // namespace

class Pictavo::Impl {
public:
    struct Job {
        Task task;
        long long document = -1;
        int pages = 0;
        int next = 0;
        QString folder;  // page images, PDF sources only
        QStringList written;
    };

    Impl(Pictavo* owner, std::weak_ptr<IDocumentRegistry> documentRegistry, CloudController::Options options)
        : self(owner),
          registry(std::move(documentRegistry)),
          images(std::make_shared<NoNames>(), ForImages(std::move(options))) {
        using C = AbstractConverter;
        connect(&images, &C::UploadProgress, self, &C::UploadProgress);
        connect(&images, &C::ConvertationStarted, self, &C::ConvertationStarted);
        connect(&images, &C::ConvertationProgress, self, &C::ConvertationProgress);
        connect(&images, &C::DownloadProgress, self, &C::DownloadProgress);
        connect(&images, &C::Failed, self, &C::Failed);
        connect(&images, QOverload<const QString&, const QString&, ResultOptions>::of(&C::Finished), self,
                QOverload<const QString&, const QString&, ResultOptions>::of(&C::Finished));
    }

    ~Impl() {
        for (auto& entry : jobs)
            Drop(entry.second, true);
    }

    void Drop(Job& job, bool removeOutput) {
        if (job.document >= 0) {
            if (const auto engine = registry.lock())
                engine->Close(job.document);
            job.document = -1;
        }
        if (removeOutput) {
            for (const QString& file : job.written)
                QFile::remove(file);
            if (!job.folder.isEmpty())
                QDir().rmdir(job.folder);
        }
    }

    // Each step is posted, so a cancel in between finds the job gone.
    void Post(int id) {
        QTimer::singleShot(0, self, [this, id] { Step(id); });
    }

    void Fail(int id, ErrorType error) {
        Job& job = jobs.at(id);
        const QString source = job.task.source;
        Drop(job, true);
        jobs.erase(id);
        emit self->Failed(source, error);
    }

    void Step(int id) {
        const auto found = jobs.find(id);
        if (found == jobs.end())
            return;
        Job& job = found->second;
        const std::shared_ptr<IDocumentRegistry> engine = registry.lock();
        if (!engine)
            return Fail(id, InvalidSource);
        const Task& task = job.task;
        if (job.document < 0)
            return Open(id, job, *engine);
        if (job.next < job.pages)
            return WritePage(id, job, *engine);
        const QString source = task.source;
        const QStringList results = job.written;
        qint64 total = 0;
        for (const QString& file : results)
            total += QFileInfo(file).size();
        Drop(job, false);
        jobs.erase(id);
        emit self->DownloadProgress(source, total, total);
        emit self->Finished(source, results, OwnNames);
    }

    void Open(int id, Job& job, IDocumentRegistry& engine) {
        const Task& task = job.task;
        const qint64 size = QFileInfo(task.source).size();
        emit self->UploadProgress(task.source, size, size);
        std::string password;
        if (const auto it = task.options.find("password"); it != task.options.end())
            password = std::any_cast<std::string>(it->second);
        const auto opened =
            password.empty() ? engine.Open(ToPath(task.source)) : engine.Open(ToPath(task.source), password);
        if (opened.first < 0)
            return Fail(id, InvalidSource);
        job.document = opened.first;
        job.pages = engine.GetView(job.document)->GetPageCount();
        emit self->ConvertationStarted(task.source);
        QTemporaryDir folder(QFileInfo(task.destination).path() + "/pagesXXXXXX");
        folder.setAutoRemove(false);
        if (!folder.isValid())
            return Fail(id, WriteFailed);
        job.folder = folder.path();
        Post(id);
    }

    void WritePage(int id, Job& job, IDocumentRegistry& engine) {
        const Task& task = job.task;
        const int index = job.next++;
        const auto page = engine.GetView(job.document)->GetPage(index);
        const IPageView::PageInfo info = page->GeneratePageInfo();
        // The pages gather in their folder until the last one is written; room for this one
        // uncompressed is asked for before it is drawn.
        const QSize size = PageImageSize(info);
        if (!Zarvel::Core::HasRoomFor(job.folder, qint64(size.width()) * size.height() * 4))
            return Fail(id, NotEnoughSpace);
        const QImage image = DrawPageImage(*page, info);
        const QString extension = task.format.toLower();
        const QString file = job.folder + "/" + QFileInfo(task.source).completeBaseName() + "_" +
                             QString::number(index + 1) + "." + extension;
        QImageWriter writer(file, WriterFormat(extension));
        job.written << file;
        if (image.isNull() || !writer.write(image)) {
            LOG(WARNING) << "Zarvel::PDF::Converter::Pictavo::WritePage: cannot write page " << index + 1 << ": "
                         << writer.errorString().toStdString();
            return Fail(id, WriteFailed);
        }
        Zarvel::Core::MakePrivateFile(file);
        emit self->ConvertationProgress(task.source, 100.0 * job.next / job.pages);
        Post(id);
    }

    Pictavo* self;
    std::weak_ptr<IDocumentRegistry> registry;
    CloudController images;  // images to PDF
    std::map<int, Job> jobs;
    int nextId = 0;
};

Pictavo::Pictavo(std::weak_ptr<IDocumentRegistry> registry, CloudController::Options imageService)
    : impl(std::make_unique<Impl>(this, std::move(registry), std::move(imageService))) {}

Pictavo::~Pictavo() = default;

bool Pictavo::ConvertFile(const Task& task) {
    const QString suffix = QFileInfo(task.source).suffix().toLower();
    const QString format = task.format.toLower();
    const bool toPdf = Service::ImageInputs::Types().contains(suffix) && format == "pdf";
    const bool fromPdf = suffix == "pdf" && kImageTargets.contains(format);
    if ((!toPdf && !fromPdf) || impl->registry.expired())
        return false;
    if (toPdf)
        return impl->images.ConvertFile(task);
    const int id = impl->nextId++;
    Impl::Job job;
    job.task = task;
    impl->jobs.emplace(id, std::move(job));
    impl->Post(id);
    return true;
}

bool Pictavo::CancelConvertation() {
    impl->images.CancelConvertation();
    for (auto& entry : impl->jobs)
        impl->Drop(entry.second, true);
    impl->jobs.clear();
    return true;
}

std::map<QString, QStringList> Pictavo::GetSupportedFormats() const {
    std::map<QString, QStringList> formats;
    for (const QString& source : Service::ImageInputs::Types())
        formats[source] = QStringList{"pdf"};
    formats["pdf"] = kImageTargets;
    return formats;
}

bool Pictavo::DoesServiceAvailable() { return !impl->registry.expired(); }

}  // namespace Zarvel::PDF::Converter
