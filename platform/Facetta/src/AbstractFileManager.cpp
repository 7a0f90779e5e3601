#include <Facetta/AbstractFileManager.h>

namespace Zarvel::PDF {

// Under the names the signal signatures spell too, for connections made by name.
void RegisterFileRecordMetaTypes() {
    qRegisterMetaType<std::shared_ptr<FileInfo>>();
    qRegisterMetaType<std::shared_ptr<FileInfo>>("std::shared_ptr<FileInfo>");
    qRegisterMetaType<std::shared_ptr<const FileInfo>>();
    qRegisterMetaType<std::shared_ptr<const FileInfo>>("std::shared_ptr<const FileInfo>");
    qRegisterMetaType<std::string>();
    qRegisterMetaType<std::string>("std::string");
}

AbstractFileManager::AbstractFileManager(QObject* parent) : QObject(parent) {
    static const bool registered = (RegisterFileRecordMetaTypes(), true);
    Q_UNUSED(registered);
}

AbstractFileManager::~AbstractFileManager() = default;

}  // namespace Zarvel::PDF
