#pragma once

#include <Converters/IMergeWorker.h>
#include <Facetta/AbstractConverter.h>
#include <Foundation/IFileSystem.h>
#include <Pagiron/IDocumentRegistry.h>
#include <Foundation/IFileNameGenerator.h>

#include <memory>

namespace Zarvel::PDF::Service {

// The merger over the engine, on the GUI thread. Inputs are PDFs (opened with their password)
// and the image types; any other input fails the merge. Images are never decoded here: each
// becomes a PDF through `images` (the image converter, whose service decodes them in its
// limited sandbox) in a task folder of the merge's own, removed when the merge ends; the event
// loop goes on meanwhile, and the pages are put together once every image is ready. Without an
// output path the result goes into a fresh subfolder of the merger's private folder (0700, gone
// with it).
class Unifola : public IMergeWorker {
public:
    Unifola(std::shared_ptr<IFileSystem> fileSystem, std::shared_ptr<IDocumentRegistry> registry,
            std::shared_ptr<IFileNameGenerator> nameGenerator, std::shared_ptr<Converter::AbstractConverter> images);
    ~Unifola() override;

    void MergeDocs(const Task& task, Done done) override;
    void Cancel() override;

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Zarvel::PDF::Service
