#pragma once

#include <Foliandra/GettingStarted/IGSHelper.h>

#include <memory>

namespace Zarvel::PDF {

class Resora;

namespace Default {

// Copies the document, named in the interface language, from the resources folder to
// Documents/"Folvane by Zarvel"/"GettingStarted22"/. The folder itself is made by the folder
// settings at start-up.
class GettingStartedWorker : public IGSHelper {
public:
    explicit GettingStartedWorker(const std::shared_ptr<const Resora>& resources);
    GettingStartedWorker(const GettingStartedWorker& other);

    bool IsGettingStartedAvailable() const override;
    ioPath GetFolderPath() const override;
    ioPath GetPathToFile() const override;
    bool DoesFileExistsInDocuments() const override;
    void CopyGettingStartedToDocuments() override;

private:
    std::shared_ptr<const Resora> resources_;
};

}  // namespace Default

namespace Stub {

// There is no getting-started document.
class GettingStartedWorker : public IGSHelper {
public:
    explicit GettingStartedWorker(const std::shared_ptr<const Resora>& resources = nullptr);
    GettingStartedWorker(const GettingStartedWorker&) = default;
    GettingStartedWorker(GettingStartedWorker&&) = default;
    GettingStartedWorker& operator=(const GettingStartedWorker&) = default;
    GettingStartedWorker& operator=(GettingStartedWorker&&) = default;

    bool IsGettingStartedAvailable() const override { return false; }
    ioPath GetFolderPath() const override { return {}; }
    ioPath GetPathToFile() const override { return {}; }
    bool DoesFileExistsInDocuments() const override { return false; }
    void CopyGettingStartedToDocuments() override {}
};

}  // namespace Stub
}  // namespace Zarvel::PDF
