#include <Ipc/Peer.h>

#include <stdexcept>

namespace Zarvel::UniqueIPC {

std::unique_ptr<IPeer> Peer::Create(const std::string& id, const std::map<std::string, std::string>& routers,
                                    const std::vector<ApiVersion>& versions,
                                    const std::shared_ptr<InvokerStorage>& invokers,
                                    const std::shared_ptr<Time::IDurationTimer>& timer) {
    return Create(id, routers, versions, invokers, timer, PeerOptions{});
}

std::unique_ptr<IPeer> Peer::Create(const std::string&, const std::map<std::string, std::string>&,
                                    const std::vector<ApiVersion>&, const std::shared_ptr<InvokerStorage>&,
                                    const std::shared_ptr<Time::IDurationTimer>&, const PeerOptions&) {
    throw std::runtime_error("the IPC peer is not built yet");
}

}  // namespace Zarvel::UniqueIPC
