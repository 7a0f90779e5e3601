#pragma once

#include <Ipc/Task.h>

#include <map>
#include <string>

// The contract between Linkora, the router and the main program's IPC controller.
namespace Zarvel::UniqueIPC::Constants {

// Router name to endpoint, in the order peers try them. Each name is a socket in the user's
// socket folder; the endpoints are kept as values only, no port is opened.
inline constexpr char kMainRouterName[] = "main_router";
inline constexpr char kMainRouterEndpoint[] = "tcp://127.0.0.1:11844";
inline constexpr char kServiceRouterName[] = "service_router";
inline constexpr char kServiceRouterEndpoint[] = "tcp://127.0.0.1:11833";
inline const std::map<std::string, std::string> kRouterTable{
    {kMainRouterName, kMainRouterEndpoint},
    {kServiceRouterName, kServiceRouterEndpoint},
};

// The router program, beside the other programs.
inline constexpr char kRouterProgramName[] = "RouterApplication";
// The per-user folder of the router sockets, inside the runtime folder.
inline constexpr char kSocketFolderName[] = "zarvel-ipc";

// The versions offered to the router, and the one of every invoker and task.
inline const ApiVersion kOfferedApiVersion{1, 0, 0, 0, ""};
inline const ApiVersion kTaskApiVersion{0, 0, 0, 0, ""};

inline constexpr char kLinkoraPeerId[] = "zarvel_linkora_0.2.0_linkora";
inline constexpr char kTargetAppId[] = "doxenta";

// The one argument with which Linkora starts the main program, and its prefix.
inline constexpr char kStartedForActionPrefix[] = "--ipc-started-for-action=";
inline constexpr char kMagicLinkStartArgument[] = "--ipc-started-for-action=Linkora:magiclink";

// Tasks.
inline constexpr char kMagicLinkAction[] = "MagicLinkAction";
inline constexpr char kBackendIDAction[] = "BackendIDAction";
inline constexpr char kCheckTargetRunning[] = "CheckTargetRunning";

// Invokers the router calls on its peers.
inline constexpr char kOnMembersReceived[] = "OnMembersReceived";
inline constexpr char kOnQueryResult[] = "OnQueryResult";
inline constexpr char kOnNewApplication[] = "OnNewApplication";

// Argument type names.
inline constexpr char kStdStringType[] = "std::string";
inline constexpr char kQStringType[] = "QString";
inline constexpr char kBoolType[] = "bool";

// The join handshake.
inline constexpr char kSayHello[] = "say_hello";
inline constexpr char kHelloSuccessfull[] = "hello_successfull";
inline constexpr char kHelloFailed[] = "hello_failed";
// Defined by the contract, not used.
inline constexpr char kConnectionChecker[] = "connection_checker";
inline constexpr char kPeerConnected[] = "peer_connected";
inline constexpr char kPeerDisconnected[] = "peer_disconnected";
inline constexpr char kRestartRouter[] = "restart_router";
inline constexpr char kIpcStartedFrom[] = "ipc_started_from";

}  // namespace Zarvel::UniqueIPC::Constants
