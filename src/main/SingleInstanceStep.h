#pragma once

#include <AppUtils/CommandLine.h>
#include <AppUtils/PeerCredentials.h>

#include <QString>
#include <QStringList>

namespace Zarvel::App {
class SingleInstance;
}

namespace Zarvel::PDF {

// What a start does about the one instance of the program.
enum class InstanceStep {
    Run,         // this start is the instance
    HandedOver,  // the running instance took the file or came to the front: exit 0
    Failed,      // neither the hand-over nor the wait for the running instance worked: exit 1
};

// The program's own arguments (without the program): Qt's options, which the application object
// takes, are left out; a start by the link forwarding program names its action as an option.
App::CommandLine ParseProgramArguments(const QStringList& arguments);

// What `Doxenta --help` prints.
QString ProgramUsage();

// Decides whether this start goes on as the one instance. With another instance running, a
// start that names exactly one file and no option hands it over (and becomes the instance when
// the running one ended meanwhile); a start without a file asks the running instance to come to
// the front, or, when it does not answer, waits for it to end.
InstanceStep BecomeSingleInstance(App::SingleInstance& guard, const QString& instanceId, const QString& pipeName,
                                  const QStringList& arguments,
                                  const App::PeerCheck& peerCheck = App::IsSameUserPeer);

}  // namespace Zarvel::PDF
