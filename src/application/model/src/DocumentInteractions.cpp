#include <Foliandra/Model/IDocumentInteractions.h>

#include <Foliandra/UI/MetadataWindow.h>
#include <Foliandra/Utils/MailWorker/MailClientLauncher.h>
#include <Foliandra/View/DocumentProperties.h>
#include <Foliandra/View/PasswordDialog.h>
#include <Foliandra/View/SaveDialog.h>
#include <QtUtils/StandardDialogs.h>

namespace Zarvel::PDF {

std::optional<std::string> DefaultDocumentInteractions::AskPassword(const QString& fileName) {
    UI::PasswordDialog dialog(fileName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.GetPassword();
}

int DefaultDocumentInteractions::AskSave(const QString& question, int buttons, QWidget* parent) {
    UI::SaveDialog dialog(question, static_cast<unsigned>(buttons), parent);
    return dialog.exec();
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
