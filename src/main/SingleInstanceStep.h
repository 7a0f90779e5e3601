#pragma once

#include <AppUtils/PeerCredentials.h>

#include <QString>
#include <QStringList>

namespace Zarvel::App {
class SingleInstance;
}

namespace Zarvel::PDF {

// Decides whether this start goes on as the one instance. With another instance running, one
// argument that is no start option of the link forwarding program is handed over to it;
// otherwise this start asks it to come to the front, or waits for it to end. False means this
// start must end with exit code 1.
bool BecomeSingleInstance(App::SingleInstance& guard, const QString& instanceId, const QString& pipeName,
                          const QStringList& arguments, const App::PeerCheck& peerCheck = App::IsSameUserPeer);

}  // namespace Zarvel::PDF
