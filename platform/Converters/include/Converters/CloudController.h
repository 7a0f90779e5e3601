#pragma once

#include <Facetta/AbstractConverter.h>
#include <Foundation/IFileNameGenerator.h>
#include <Pagiron/ImageLimits.h>

#include <memory>

namespace Zarvel::PDF::Converter {

// The conversion service, run on this machine: documents through the engine's converter in
// the ConverterSandbox program, DjVu through djvulibre and office files through LibreOffice
// headless (without network where the system allows it), each while its program is found.
// Every program runs under the converter guard (ConverterGuard, beside the running program)
// with the limits below, so it and all it starts end with the task, and with this program
// however it ends; it gets only a short list of the environment (its home is its task folder)
// and no descriptor of this program. One that crashes or reaches a limit fails its task only.
// Tasks run one after the other on a worker thread; every report arrives on the converter's own
// thread. Sources with pages report PagesConverted after each page. A program only ever sees paths inside a private task folder. A task whose program
// crashed or reached a limit fails with TooComplex; one whose files would not fit on the disk
// of the working folders fails with NotEnoughSpace before anything is written.
class CloudController : public AbstractConverter {
    Q_OBJECT
public:
    struct Options {
        // Empty: looked up on PATH; a path that does not exist counts as missing.
        QString soffice;
        QString ddjvu;
        QString djvused;
        // Empty: ConverterSandbox beside the running program.
        QString sandbox;
        // Wall-clock limits of one task.
        int officeTimeoutMs = 300000;
        int djvuTimeoutMs = 300000;
        int documentTimeoutMs = 300000;
        // Per program run: address space and CPU time.
        qint64 memoryLimitBytes = qint64(2) << 30;
        int cpuLimitSeconds = 240;
        // What an image may hold, read from its headers before it is converted: the rule that
        // opening and merging follow too. A DjVu page may have as many pixels as an image page.
        ImageLimits imageLimits;
        // Images of these types to PDF as well, in the same sandbox (the image converter's own
        // service); none by default.
        QStringList imageSources;
        // PDF pages to images of these types as well (the image converter's own service), drawn
        // in runs of the sandbox of a few pages each, so that each run keeps the limits above
        // however long the document: each page is moved, as soon as it is whole, into a fresh
        // subfolder beside the destination as <source base name>_<page>.<extension> and told by
        // ResultWritten; the task ends with Finished listing them (OwnNames). None by default.
        QStringList pageImageTargets;
    };

    explicit CloudController(std::shared_ptr<IFileNameGenerator> nameGenerator);
    CloudController(std::shared_ptr<IFileNameGenerator> nameGenerator, Options options);
    ~CloudController() override;

    bool ConvertFile(const Task& task) override;
    // Stops the running task, drops the queued ones and reports nothing more for them.
    bool CancelConvertation() override;
    // Looks the programs up anew on every call.
    std::map<QString, QStringList> GetSupportedFormats() const override;
    // False only when the private work folder cannot be made.
    bool DoesServiceAvailable() override;

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Zarvel::PDF::Converter
