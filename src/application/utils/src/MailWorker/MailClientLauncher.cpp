/*
 * Hands a document to a mail client by the first way that is available. SendDocument looks for
 * Outlook's command through FindOutlookOpenCommand, then for xdg-email, and last offers a mailto
 * message without the file. A way that is found decides the result: if its program does not start,
 * the next one is not tried. Path and subject travel as separate process arguments, so blanks in
 * them need no quoting.
 */
#include <Foliandra/Utils/MailWorker/MailClientLauncher.h>

#include <QtUtils/AlertBox.h>
#include <WinCompat/Registry.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <glog/logging.h>

namespace Zarvel::PDF::Util {

namespace {

const QString kOutlookClientName = QStringLiteral("Microsoft Outlook");

// For the log only: the parts are joined without quotes, so a path with blanks can no longer be
// told from two arguments.
std::string CommandLineText(const QString& program, const QStringList& arguments) {
    QStringList parts{program};
    parts << arguments;
    return parts.join(' ').toStdString();
}

bool StartDetached(const QString& program, const QStringList& arguments) {
    // True means that the process started; what the mail client does afterwards is not known here.
    if (QProcess::startDetached(program, arguments)) {
        return true;
    }
    LOG(ERROR) << "Zarvel::PDF::Util::MailClientLauncher::SendDocument: "
               << "Failed to launch mail client command: " << CommandLineText(program, arguments);
    return false;
}

QUrl NewMessageUrl(const QString& subject) {
    // Encoded up front, so that delimiters and "%" in the name stay inside the subject.
    QUrlQuery query;
    // "R&D 5%.pdf" becomes "R%26D%205%25.pdf", which is plain ASCII and so fits fromLatin1().
    query.addQueryItem("subject", QString::fromLatin1(QUrl::toPercentEncoding(subject)));
    QUrl url("mailto:");
    url.setQuery(query);
    return url;
}

}  // namespace

QString MailClientLauncher::FindOutlookOpenCommand() {
    // The user's own key is read first and wins; the machine's key counts only when the first gave
    // no command.
    for (const QString root : {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"}) {
        const QString mailKey = root + "\\SOFTWARE\\Clients\\Mail";
        const WinCompat::Registry mail(mailKey);
        const QString client = mail.value(".").toString();
        if (client.isEmpty() || client != kOutlookClientName) {
            continue;
        }
        for (const QString& subkey : mail.childGroups()) {
            if (subkey != client) {
                continue;
            }
            const WinCompat::Registry open(mailKey + "\\" + subkey + "\\shell\\open\\command");
            const QString command = open.value(".").toString();
            // An empty command does not end the search, so the other root still gets its turn.
            if (!command.isEmpty()) {
                return command;
            }
        }
    }
    return {};
}

int MailClientLauncher::SendDocument(const QString& path) {
    const QString name = QFileInfo(path).fileName();

    // Without Outlook the text is empty and so is the list, which leads on to xdg-email. A quoted
    // program path with blanks stays one item.
    QStringList command = QProcess::splitCommand(FindOutlookOpenCommand());
    if (!command.isEmpty()) {
        // What remains in the list are the registered arguments; the document's own are added
        // after them.
        const QString program = command.takeFirst();
        command << "/a" << path << "/m" << "?subject=" + name;
        return StartDetached(program, command) ? Started : LaunchFailed;
    }

    const QString xdgEmail = QStandardPaths::findExecutable("xdg-email");
    if (!xdgEmail.isEmpty()) {
        return StartDetached(xdgEmail, {"--subject", name, "--attach", path}) ? Started
                                                                               : LaunchFailed;
    }

    using Zarvel::Util::AlertBox;
    AlertBox question(AlertBox::Warning, " ",
                      QCoreApplication::translate("MailClientLauncher",
                                                  "Can't attach file to email for this client. "
                                                  "Open window for creating new email without "
                                                  "attachment ?"),
                      QMessageBox::Open | QMessageBox::Cancel, nullptr,
                      Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // Declining is no failure, so the caller gets no error to report.
    if (question.Exec() != QMessageBox::Open) {
        return Started;
    }
    return QDesktopServices::openUrl(NewMessageUrl(name)) ? Started : UrlOpenFailed;
}

}  // namespace Zarvel::PDF::Util
