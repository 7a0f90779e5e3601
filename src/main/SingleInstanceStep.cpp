/*
 * Decides at startup whether this process goes on as the program's one instance, and works out
 * which files it was asked to open. ParseProgramArguments strips Qt's own options and gives the
 * rest to the general parser, and BecomeSingleInstance takes the operands from its result. With
 * files, it sends them to the running instance one at a time; without files, it alternates between
 * waiting for that instance to end and asking it to come forward.
 */
#include "SingleInstanceStep.h"

#include "Constants.h"

#include <AppUtils/CommandLine.h>
#include <AppUtils/InstanceHandOver.h>
#include <AppUtils/OtherInstancesHandler.h>
#include <AppUtils/SingleInstance.h>
#include <Ipc/IpcConstants.h>

#include <glog/logging.h>

namespace Zarvel::PDF {

namespace {

// Qt's options that take the next argument as their value, and those that take none.
const QStringList kQtOptionsWithValue = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                         "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                         "display", "geometry", "style", "stylesheet", "name", "title",
                                         "visual", "ncols", "cmap", "qmljsdebugger"};
// Compared with the whole name, unlike the options above: "-sync" is dropped, but "-sync=1" does
// not match and stays with the program's arguments.
const QStringList kQtFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

}  // namespace

App::CommandLine ParseProgramArguments(const QStringList& arguments) {
    QStringList own;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--")) {
            // The marker itself is kept, so the parser below sees it too, and a file named
            // "-style" after it is not taken for Qt's option.
            own << arguments.mid(i);
            break;
        }
        // Qt reads "--style" as "-style" and "-style=fusion" as "-style fusion".
        const QString name = argument.startsWith(QLatin1String("--")) ? argument.mid(2)
                             : argument.startsWith('-')                ? argument.mid(1)
                                                                       : QString();
        // The part before the first "=", so "style=fusion" gives "style". A plain file name or a
        // lone "-" has an empty name here and is kept below as an argument.
        const QString key = name.section('=', 0, 0);
        if (!name.isEmpty() && kQtOptionsWithValue.contains(key)) {
            // Skips a separate value as well: "-style fusion a.pdf" leaves "a.pdf", while
            // "-style=fusion a.pdf" carries its value and skips nothing more. If the value is
            // missing at the end of the line, the index just passes the end and the loop stops.
            i += name.contains('=') ? 0 : 1;
        } else if (name.isEmpty() || !kQtFlags.contains(name)) {
            own << argument;
        }
    }
    // Test mode's options ("--test-crash-after=200") are read by the application core.
    return App::ParseCommandLine(own, {QLatin1String(UniqueIPC::Constants::kStartedForActionPrefix),
                                       QStringLiteral("--test-"), QStringLiteral("--ssl-enable"),
                                       QStringLiteral("--ssl-disable")});
}

QString ProgramUsage() {
    return QStringLiteral(
        "Usage: Doxenta [FILE...]\n"
        "Opens each FILE, a PDF document or an image, in a tab of its own in Folvane, in order.\n"
        "While Folvane runs, the files open in new tabs of the running program.\n"
        "\n"
        "  -h, --help  show this help and exit\n"
        "  --          end of the options: a FILE whose name begins with \"-\" comes after it\n");
}

// Expects the program's name as the first argument and drops it before parsing. The calls to the
// running instance and the waits block the caller.
InstanceDecision BecomeSingleInstance(App::SingleInstance& guard, const QString& instanceId, const QString& pipeName,
                                      const QStringList& arguments, const App::PeerCheck& peerCheck) {
    // A start by the link forwarding program names no file.
    const QStringList files = ParseProgramArguments(arguments.mid(1)).operands;
    if (!guard.isOtherInstanceRunning()) {
        return {InstanceStep::Run, files};
    }
    LOG(INFO) << "Zarvel::PDF::BecomeSingleInstance: Other instance of Zarvel Doxenta is already exists";
    if (!files.isEmpty()) {
        LOG(INFO) << "Zarvel::PDF::BecomeSingleInstance: Try to pass arguments to existing instance";
        // One connection per file, each answered before the next: they open in this order.
        for (int sent = 0; sent < files.size(); ++sent) {
            const App::HandOverResult result =
                App::SendToRunningInstance(pipeName, files.at(sent), Constants::kSecondInstanceTimeoutMs, peerCheck);
            if (result == App::HandOverResult::Taken) {
                continue;
            }
            // A run that was ending gives up its lock: this start then opens the rest itself.
            if (result == App::HandOverResult::NotReached && guard.waitForOtherInstance(Constants::kFirstInstanceWaitMs)) {
                LOG(INFO) << "Zarvel::PDF::BecomeSingleInstance: the other instance has ended; going on as the instance";
                // Starts at the file that was not reached: with a, b and c, when a was taken and b
                // was not reached, this start opens b and c, and a is not opened twice.
                return {InstanceStep::Run, files.mid(sent)};
            }
            // A result other than NotReached comes here at once, because the wait is tried for
            // NotReached alone. Files taken earlier stay with the running instance; the log names
            // the rest.
            LOG(ERROR) << "Zarvel::PDF::BecomeSingleInstance: the running instance did not take "
                       << files.mid(sent).join(QStringLiteral(", ")).toStdString();
            return {InstanceStep::Failed, {}};
        }
        LOG(INFO) << "Zarvel::PDF::BecomeSingleInstance: Exiting from second instance";
        return {InstanceStep::HandedOver, {}};
    }
    // An instance that is already ending is given time to go first, so that it is not asked to
    // come forward while it closes.
    if (guard.waitForOtherInstance(Constants::kFirstInstanceWaitMs)) {
        return {InstanceStep::Run, {}};
    }
    App::OtherInstancesHandler handler(instanceId);
    handler.SetPeerCheck(peerCheck);
    handler.processInstances(App::OtherInstancesHandler::ActivateRunning);
    if (handler.shouldTerminateApp()) {
        LOG(INFO) << "Zarvel::PDF::BecomeSingleInstance: the running instance came to the front; exiting";
        return {InstanceStep::HandedOver, {}};
    }
    // The request did not settle it, so one more wait, with its own limit, comes before giving up.
    if (guard.waitForOtherInstance(Constants::kFirstInstanceLongWaitMs)) {
        return {InstanceStep::Run, {}};
    }
    LOG(ERROR) << "Zarvel::PDF::BecomeSingleInstance: the running instance neither answered nor ended";
    return {InstanceStep::Failed, {}};
}

}  // namespace Zarvel::PDF
