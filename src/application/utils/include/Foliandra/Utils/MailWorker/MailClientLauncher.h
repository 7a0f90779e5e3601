#pragma once

#include <QString>

namespace Zarvel::PDF::Util {

// Sends a document by e-mail with the user's mail client.
class MailClientLauncher {
public:
    enum Result {
        Started = 0,         // client started, new-message link opened, or the user declined
        LaunchFailed = 1,    // the client's command did not start
        UrlOpenFailed = 2,   // the mailto link did not open
    };

    // Tries, in order: the registered Microsoft Outlook command, xdg-email, and, after asking,
    // a new message without attachment. Never goes through a shell.
    static int SendDocument(const QString& path);

private:
    // The open command of Microsoft Outlook when it is the default mail client, else empty.
    static QString FindOutlookOpenCommand();
};

}  // namespace Zarvel::PDF::Util
