#include <Foliandra/Model/IDocumentInteractions.h>

#include <Foliandra/UI/MetadataWindow.h>
#include <Foliandra/Utils/MailWorker/MailClientLauncher.h>
#include <Foliandra/View/DocumentProperties.h>
#include <QtUtils/StandardDialogs.h>

#include <glog/logging.h>

namespace Zarvel::PDF {

std::optional<std::string> DefaultDocumentInteractions::AskPassword(const QString&) {
    LOG(INFO) << "Zarvel::PDF::DefaultDocumentInteractions::AskPassword: no password dialog available; "
                 "answered as rejected";
    return std::nullopt;
}

int DefaultDocumentInteractions::AskSave(const QString&, int, QWidget*) {
    LOG(INFO) << "Zarvel::PDF::DefaultDocumentInteractions::AskSave: no save dialog available; answered as cancelled";
    return Cancelled;
}

void DefaultDocumentInteractions::ShowProperties(const DocumentProperties& properties) {
    UI::MetadataWindow window(properties, nullptr);
    window.exec();
}

QString DefaultDocumentInteractions::GetSaveFileName(QWidget* parent, const QString& caption,
                                                     const QString& startPath, const QString& filter) {
    return Gui::StandardDialogs::getSaveFileName(parent, caption, startPath, filter);
}

int DefaultDocumentInteractions::SendDocument(const QString& path) {
    return Util::MailClientLauncher::SendDocument(path);
}

}  // namespace Zarvel::PDF
