#pragma once

#include <Foundation/IFileSystem.h>
#include <Facetta/AbstractConverter.h>
#include <Foundation/IFileNameGenerator.h>

#include <memory>

namespace Zarvel::PDF::Converter {

// Lets the inner converter write only into a private working folder (0700, in the run's
// working folder of Foundation/WorkFolder.h, removed with the wrapper)
// and moves each result beside the task's destination under a free numbered name. With the
// option "leave_in_temp" the result stays in the private folder.
class TempFileWrapper : public AbstractConverter {
    Q_OBJECT
public:
    TempFileWrapper(std::shared_ptr<IFileNameGenerator> nameGenerator, std::shared_ptr<AbstractConverter> inner,
                    std::shared_ptr<IFileSystem> fileSystem);
    ~TempFileWrapper() override;

    bool ConvertFile(const Task& task) override;
    bool CancelConvertation() override;
    std::map<QString, QStringList> GetSupportedFormats() const override;
    bool DoesServiceAvailable() override;

    // The private folder; empty when it could not be made (a later task tries again).
    QString TemporaryFolder() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Zarvel::PDF::Converter
