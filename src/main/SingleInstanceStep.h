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
    HandedOver,  // the running instance took every file into its queue, or came to the front: exit 0
    Failed,      // the running instance did not take a file, or it neither answered nor ended: exit 1
};

struct InstanceDecision {
    InstanceStep step = InstanceStep::Run;
    // For Run: the files named on the command line that this start opens itself, in order (all
    // of them, or those left when the running instance ended during the hand-over).
    QStringList files;
};

// The program's own arguments (without the program): Qt's options, which the application object
// takes, are left out; a start by the link forwarding program names its action as an option.
App::CommandLine ParseProgramArguments(const QStringList& arguments);

// What `Doxenta --help` prints.
QString ProgramUsage();

// Decides whether this start goes on as the one instance. With another instance running, a
// start that names files hands each over in order (and becomes the instance when the running
// one ended meanwhile, keeping the files not yet handed over); a start without a file asks the
// running instance to come to the front, or, when it does not answer, waits for it to end.
InstanceDecision BecomeSingleInstance(App::SingleInstance& guard, const QString& instanceId, const QString& pipeName,
                                      const QStringList& arguments,
                                      const App::PeerCheck& peerCheck = App::IsSameUserPeer);

}  // namespace Zarvel::PDF
