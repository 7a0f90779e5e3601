/*
 * Puts a document's questions to its user and passes mailing and showing a file on to helpers. The
 * methods share no state and need no order of calls. The password, save and properties dialogs
 * live on the stack and block the caller in exec() until they are closed.
 */
#include <Foliandra/Model/IDocumentInteractions.h>

#include <Foliandra/UI/MetadataWindow.h>
#include <Foliandra/Utils/MailWorker/MailClientLauncher.h>
#include <Foliandra/View/DocumentProperties.h>
#include <Foliandra/View/PasswordDialog.h>
#include <Foliandra/View/SaveDialog.h>
#include <QtUtils/FileExplorer.h>
#include <QtUtils/StandardDialogs.h>

#include <QFileDialog>

namespace Zarvel::PDF {

std::optional<std::string> DefaultDocumentInteractions::AskPassword(const QString& fileName,
                                                                    bool afterWrongPassword) {
    UI::PasswordDialog dialog(fileName, afterWrongPassword);
    // Cancelling gives nullopt, which a caller can tell from an accepted but empty password.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.GetPassword();
}

int DefaultDocumentInteractions::AskSave(const QString& question, int buttons, QWidget* parent) {
    UI::SaveDialog dialog(question, static_cast<unsigned>(buttons), parent);
    // The result code of the dialog is returned unchanged, so the caller has to interpret it.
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

QString DefaultDocumentInteractions::GetExistingDirectory(const QString& caption, const QString& startFolder) {
    // A cancelled choice comes back as an empty string.
    return QFileDialog::getExistingDirectory(nullptr, caption, startFolder, QFileDialog::ShowDirsOnly);
}

void DefaultDocumentInteractions::ShowInFileManager(const ioPath& file) {
    Zarvel::Util::ExploreFile(file);
}

QList<QUrl> DefaultDocumentInteractions::GetOpenFileUrls(QWidget* parent, const QString& caption,
                                                         const QUrl& startFolder, const QString& filters,
                                                         QString* selectedFilter) {
    // Cancelling gives an empty list. A selectedFilter that is not null presets the filter and
    // receives the one the user picked.
    return QFileDialog::getOpenFileUrls(parent, caption, startFolder, filters, selectedFilter);
}

}  // namespace Zarvel::PDF
