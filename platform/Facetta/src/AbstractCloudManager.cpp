#include <Facetta/AbstractCloudManager.h>

namespace Zarvel::PDF::Cloud {
namespace {

// Under the names the signal signatures spell too, for connections made by name.
void registerMetaTypes() {
    RegisterFileRecordMetaTypes();
    qRegisterMetaType<QList<std::shared_ptr<FileInfo>>>();
    qRegisterMetaType<QList<std::shared_ptr<FileInfo>>>("QList<std::shared_ptr<FileInfo>>");
    qRegisterMetaType<PreviewSizes::PreviewSize>();
    qRegisterMetaType<PreviewSizes::PreviewSize>("PreviewSizes::PreviewSize");
    qRegisterMetaType<PreviewSizes::PreviewSize>("FileInfo::PreviewSize");
}

}  // namespace

AbstractCloudManager::AbstractCloudManager(QObject* parent) : QObject(parent) {
    static const bool registered = (registerMetaTypes(), true);
    Q_UNUSED(registered);
}

AbstractCloudManager::~AbstractCloudManager() = default;

}  // namespace Zarvel::PDF::Cloud
