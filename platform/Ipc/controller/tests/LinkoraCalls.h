#pragma once

#include <IpcTest/TestPeers.h>

#include <QString>
#include <QStringList>

#include <chrono>
#include <string>

namespace Zarvel::Test {

// "MagicLinkAction" as the link forwarding program sends it: one QString value. `claimedSender`
// replaces the peer's identity in the task.
inline void SendMagicLink(TestPeer& peer, const std::string& addressee, const std::string& link,
                          const std::string& claimedSender = {}) {
    UniqueIPC::Task task(UniqueIPC::TaskDetails::Type::Call,
                         claimedSender.empty() ? peer.Peer().Identity() : claimedSender, addressee,
                         UniqueIPC::Constants::kTaskApiVersion);
    task.SetFunction(UniqueIPC::Constants::kMagicLinkAction, {UniqueIPC::Constants::kQStringType}, {link});
    peer.Peer().Send(task);
}

// Asks the router for its members, once a second, until `id` is among them or `limit` has passed.
inline bool WaitForMember(TestPeer& peer, const std::string& id, std::chrono::seconds limit) {
    const auto listed = [&id](const Received& item) {
        return item.function == UniqueIPC::Constants::kOnMembersReceived && item.values.size() == 1 &&
               QString::fromStdString(item.values.front()).split(',').contains(QString::fromStdString(id));
    };
    for (std::chrono::seconds waited{0}; waited < limit; ++waited) {
        UniqueIPC::Task check(UniqueIPC::TaskDetails::Type::TargetCheck, peer.Peer().Identity(),
                              peer.Peer().Identity(), UniqueIPC::Constants::kTaskApiVersion);
        check.SetFunction(UniqueIPC::Constants::kCheckTargetRunning, {}, {});
        peer.Peer().Send(check);
        if (!peer.WaitFor(listed, std::chrono::seconds(1)).function.empty()) {
            return true;
        }
    }
    return false;
}

}  // namespace Zarvel::Test
