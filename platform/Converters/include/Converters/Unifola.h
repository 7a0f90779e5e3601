#pragma once

#include <Converters/IMergeWorker.h>
#include <Foundation/IFileSystem.h>
#include <Pagiron/IDocumentRegistry.h>
#include <Foundation/IFileNameGenerator.h>

#include <memory>

namespace Zarvel::PDF::Service {

// The merger over the engine, on the GUI thread. Inputs are PDFs (opened with their password)
// and the engine's image types; any other input fails the merge. Without an output path the
// result goes into a fresh subfolder of the merger's private folder (0700, gone with it).
class Unifola : public IMergeWorker {
public:
    Unifola(std::shared_ptr<IFileSystem> fileSystem, std::shared_ptr<IDocumentRegistry> registry,
            std::shared_ptr<IFileNameGenerator> nameGenerator);
    ~Unifola() override;

    Result MergeDocs(const Task& task) override;

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Zarvel::PDF::Service
