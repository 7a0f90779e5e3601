/*
 * Finds the getting-started document in the resources and copies it to a fixed folder under the
 * user's documents. The file name and folder are computed on each call, not stored, and the same
 * translated name serves for the source and the copy. The stub variant ignores its resources and
 * offers no document.
 */
#include <Foliandra/GettingStarted/GettingStartedWorker.h>

#include <Foliandra/Settings/FolderSettingsProvider.h>
#include <Foliandra/Utils/Conversions.h>
#include <Foliandra/Utils/ProductFolders.h>
#include <Resora/Resora.h>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <glog/logging.h>

namespace Zarvel::PDF {

namespace {

// Taken anew at every call, so it follows the interface language.
QString DocumentName() {
    // Without a translation for this context, Qt returns the English name unchanged.
    return QCoreApplication::translate("ApplicationController", "Getting Started.pdf");
}

QString Folder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/" +
           Util::kProductFolderName + "/" +
           Settings::Default::FolderSettingsProvider::kGettingStartedFolderName + "/";
}

}  // namespace

namespace Default {

GettingStartedWorker::GettingStartedWorker(const std::shared_ptr<const Resora>& resources)
    : resources_(resources) {}

GettingStartedWorker::GettingStartedWorker(const GettingStartedWorker& other) = default;

bool GettingStartedWorker::IsGettingStartedAvailable() const {
    // Answers without looking for the resource; a missing source shows up only when copying.
    return true;
}

ioPath GettingStartedWorker::GetFolderPath() const {
    return Util::ToIoPath(Folder());
}

ioPath GettingStartedWorker::GetPathToFile() const {
    return Util::ToIoPath(Folder() + DocumentName());
}

bool GettingStartedWorker::DoesFileExistsInDocuments() const {
    // Looks only for the current language's name, so a copy made under another language's name
    // does not count.
    return QFile::exists(Folder() + DocumentName());
}

void GettingStartedWorker::CopyGettingStartedToDocuments() {
    // Read once, so the source and the copy share one name.
    const QString name = DocumentName();
    const QString copy = Folder() + name;
    const QString source = resources_->GetResourcePath(name);
    if (!QFile::exists(source)) {
        LOG(ERROR) << "Original Getting Started document doesn't exists";
        return;
    }
    QFile file(source);
    // QFile::copy fails if the target exists, so an existing copy is kept and an error is logged.
    // Calling DoesFileExistsInDocuments first avoids that message.
    if (!file.copy(copy)) {
        LOG(ERROR) << "Zarvel::PDF::Default::GettingStartedWorker::CopyGettingStartedToDocuments: "
                   << "Cannot copy: " << source.toStdString() << " to " << copy.toStdString()
                   << " error string: " << file.errorString().toStdString();
    }
}

}  // namespace Default

namespace Stub {

GettingStartedWorker::GettingStartedWorker(const std::shared_ptr<const Resora>& /*resources*/) {}

}  // namespace Stub
}  // namespace Zarvel::PDF
