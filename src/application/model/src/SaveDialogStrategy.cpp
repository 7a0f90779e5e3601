/*
 * Asks the user what to do with a document's changes and where to save them. The methods build a
 * question for their case and pass it to an IDocumentInteractions, whose answer becomes a
 * SaveDecision; the dialogs can therefore be replaced by another implementation. AskSavePath joins
 * two steps, the question on closing and the choice of a file. The free functions hold the texts
 * and checks, so code without a strategy object can use them too.
 */
#include <Foliandra/Model/SaveDialogStrategy.h>

#include "DocumentsFolder.h"

#include <Foliandra/GettingStarted/IGSHelper.h>
#include <Foliandra/Model/IDocumentInteractions.h>
#include <Foliandra/Utils/Conversions.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel::PDF {

SaveDialogStrategy::SaveDialogStrategy(const std::shared_ptr<const IGSHelper>& gsHelper_, QWidget* parentWidget_,
                                       std::shared_ptr<IDocumentInteractions> interactions_)
    : gsHelper(gsHelper_), parentWidget(parentWidget_), interactions(std::move(interactions_)) {
    // The methods below use the pointer without a check, so a missing one is replaced here.
    if (!interactions)
        interactions = std::make_shared<DefaultDocumentInteractions>();
}

SaveDialogStrategy::~SaveDialogStrategy() = default;

namespace {

// Closing also offers to discard the document's changes.
SaveDecision AskSaveQuestion(IDocumentInteractions& interactions, const QString& question, bool closing,
                             QWidget* parent) {
    const int buttons = closing ? IDocumentInteractions::Ok | IDocumentInteractions::Cancel | IDocumentInteractions::Discard
                                : IDocumentInteractions::Ok | IDocumentInteractions::Cancel;
    switch (interactions.AskSave(question, buttons, parent)) {
    case IDocumentInteractions::Accepted:
        return SaveDecision::Save;
    case IDocumentInteractions::Discarded:
        return SaveDecision::DontSave;
    // Any answer other than accept or discard counts as Cancel, so a dialog that is dismissed
    // neither saves nor loses changes.
    default:
        return SaveDecision::Cancel;
    }
}

}  // namespace

SaveDecision SaveDialogStrategy::Ask(const ioPath& path, Invoker::Type invoker) {
    const bool closing = invoker == Invoker::Close;
    const char* question = closing ? "Are you sure you want to save changes?"
                                   : "Are you sure you want to overwrite the existing file?";
    // The question names its document, above the dialog's own text in the dialog's translation.
    const QString name = QFileInfo(Util::ToQString(path)).fileName();
    const QString text = name.isEmpty() ? QString::fromLatin1(question)
                                        : QStringLiteral("\"%1\"\n").arg(name) +
                                              QCoreApplication::translate("SaveDialog", question);
    return AskSaveQuestion(*interactions, text, closing, parentWidget);
}

SaveDecision SaveDialogStrategy::AskToSave(const ioPath& path, Invoker::Type invoker) { return Ask(path, invoker); }

SaveDecision SaveDialogStrategy::AskToSaveOverChangedFile(const ioPath& path, Invoker::Type invoker) {
    // The namespace is needed: inside the class the plain name finds this method, which hides the
    // free function.
    return PDF::AskToSaveOverChangedFile(*interactions, Util::ToQString(path), invoker == Invoker::Close,
                                         parentWidget);
}

SaveDecision SaveDialogStrategy::AskToSaveReadOnlyFileAs(const ioPath& path, Invoker::Type invoker) {
    return AskSaveQuestion(*interactions, ReadOnlyFileText(Util::ToQString(path)), invoker == Invoker::Close,
                           parentWidget);
}

SaveAsAnswer SaveDialogStrategy::AskSavePath(const ioPath& currentPath, Invoker::Type invoker) {
    // On closing, the user first says whether to save at all. Don't save and Cancel are returned
    // with an empty path and no file dialog. For other invokers the file dialog comes at once.
    if (invoker == Invoker::Close) {
        const SaveDecision decision = Ask(currentPath, invoker);
        if (decision != SaveDecision::Save)
            return {decision, {}};
    }
    QString startPath = Util::ToQString(currentPath);
    // The helper may be null. A document from the getting started folder is offered the default
    // documents folder instead, as is a document that has no path yet. The test looks for the
    // folder's path anywhere in the document's path.
    const bool inGettingStarted =
        gsHelper && gsHelper->IsGettingStartedAvailable() &&
        startPath.contains(Util::ToQString(gsHelper->GetFolderPath()));
    if (startPath.isEmpty() || inGettingStarted)
        startPath = DefaultDocumentsFolder();
    const QString chosen = interactions->GetSaveFileName(
        parentWidget, QCoreApplication::translate("SaveDialogsStrategy", "Save File As..."), startPath,
        QCoreApplication::translate("SaveDialogsStrategy", "PDF documents (*.pdf)"));
    // An empty name means that the file dialog was dismissed, so the whole save is cancelled.
    if (chosen.isEmpty())
        return {SaveDecision::Cancel, {}};
    return {SaveDecision::Save, Util::ToIoPath(chosen)};
}

bool SaveDialogStrategy::ReportPathInUse(const ioPath& path) {
    return AskForAnotherName(*interactions, Util::ToQString(path), parentWidget);
}

bool IsReadOnlyFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // A missing file is not read-only: a save would create it. The check is on the file itself and
    // not on its folder.
    if (path.isEmpty() || ::stat(native.constData(), &st) != 0)
        return false;
    // As the program's own user: root may write a file whatever its mode.
    if (::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) == 0)
        return false;
    // This reads the errno that faccessat left, so no other call may come between them. Missing
    // permission and a read-only file system count as read-only; other errors, such as an I/O
    // error, do not, and the save itself will report them.
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

QString ReadOnlyFileText(const QString& path) {
    return QCoreApplication::translate("SaveDialogsStrategy",
                                       "\"%1\" is read-only and cannot be overwritten.\n"
                                       "Save your changes to another file?")
        .arg(QFileInfo(path).fileName());
}

QString PathInUseText(const QString& path) {
    return QCoreApplication::translate("SaveDialogsStrategy",
                                       "\"%1\" is open in another tab. Please choose another name.")
        .arg(QFileInfo(path).fileName());
}

bool AskForAnotherName(IDocumentInteractions& interactions, const QString& path, QWidget* parent) {
    // True means that the user wants to pick another name. Cancel gives false, and the caller
    // should then give up the save.
    return interactions.AskSave(PathInUseText(path), IDocumentInteractions::Ok | IDocumentInteractions::Cancel,
                                parent) == IDocumentInteractions::Accepted;
}

SaveDecision AskToSaveOverChangedFile(IDocumentInteractions& interactions, const QString& path, bool closing,
                                      QWidget* parent) {
    const QString name = QFileInfo(path).fileName();
    // A file moved or removed meanwhile: there is nothing to overwrite, the save makes it anew.
    if (!QFileInfo::exists(path)) {
        // The closing flag is passed on, so the user can also discard the changes of a file that
        // is gone.
        return AskSaveQuestion(interactions,
                               QCoreApplication::translate("SaveDialogsStrategy",
                                                           "\"%1\" has been moved or deleted since it was opened.\n"
                                                           "Save this version under its name again?")
                                   .arg(name),
                               closing, parent);
    }
    const QString question =
        closing ? QCoreApplication::translate("SaveDialogsStrategy",
                                              "\"%1\" has been changed by another program.\n"
                                              "Save your changes over the changed file?")
                      .arg(name)
                : QCoreApplication::translate("SaveDialogsStrategy",
                                              "\"%1\" has been changed by another program.\n"
                                              "Overwrite it with this version?")
                      .arg(name);
    return AskSaveQuestion(interactions, question, closing, parent);
}

}  // namespace Zarvel::PDF
