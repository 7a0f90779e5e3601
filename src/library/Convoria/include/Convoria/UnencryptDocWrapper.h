#pragma once

#include <Foundation/IFileSystem.h>
#include <Facetta/AbstractConverter.h>
#include <Pagiron/IDocumentRegistry.h>
#include <Foundation/IFileNameGenerator.h>

#include <memory>

namespace Zarvel::PDF::Converter {

// A task with the option "need_export" is converted from a decrypted copy of its source
// (0600, in a private 0700 folder, under the source's file name); reports come back under the
// task's own source and the copy is removed when the task ends; a copy that would not fit on
// the disk fails the task with NotEnoughSpace. The options "password" and "need_export" never
// reach the inner converter.
class UnencryptDocWrapper : public AbstractConverter {
    Q_OBJECT
public:
    UnencryptDocWrapper(std::shared_ptr<IFileNameGenerator> nameGenerator, std::shared_ptr<AbstractConverter> inner,
                        std::weak_ptr<IDocumentRegistry> registry, std::shared_ptr<IFileSystem> fileSystem);
    ~UnencryptDocWrapper() override;

    bool ConvertFile(const Task& task) override;
    bool CancelConvertation() override;
    std::map<QString, QStringList> GetSupportedFormats() const override;
    bool DoesServiceAvailable() override;

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Zarvel::PDF::Converter
