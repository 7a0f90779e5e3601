/*
 * Queues an open on the event loop under a ticket, so a GUI-thread caller holds the ticket before
 * its callback can run. The open itself still occupies that thread. Cancelling just removes the
 * ticket, which the queued call checks first.
 */
#include <Pagiron/IDocumentRegistry.h>

#include <Pagiron/IDocumentView.h>

#include <glog/logging.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <unordered_set>

namespace Zarvel::PDF {
namespace {

// Tickets of every registry that uses the plain form, GUI thread only.
std::unordered_set<int>& Pending() {
    static std::unordered_set<int> pending;
    return pending;
}

}  // namespace

int IDocumentRegistry::OpenInBackground(const ioPath& path, const std::string& password, OpenedCallback opened) {
    static int nextTicket = 1;
    const int ticket = nextTicket++;
    Pending().insert(ticket);
    QTimer::singleShot(0, QCoreApplication::instance(), [this, ticket, path, password = password, opened = std::move(opened)]() mutable {
        // A cancelled ticket returns before the registry is touched, so a registry may go once its
        // tickets are cancelled.
        if (!Pending().erase(ticket))
            return;
        std::pair<long long, bool> result{-1, false};
        try {
            result = Open(path, password);
        } catch (const std::exception& e) {
            LOG(ERROR) << "Cannot open " << path << ": the engine failed: " << e.what();
        }
        // This copy of the password has done its work.
        std::fill(password.begin(), password.end(), '\0');
        const auto [id, needsPassword] = result;
        // Asking for a password is no failure, so the file is not examined again for a reason.
        const bool failed = id < 0 && !needsPassword;
        opened({id, needsPassword,
                failed && CheckImageFile(path.utf8string(), GetImageLimits()) == ImageVerdict::TooLarge,
                failed ? ProblemOpening(path.utf8string()) : FileProblem::None});
    });
    return ticket;
}

void IDocumentRegistry::CancelOpen(int ticket) { Pending().erase(ticket); }

}  // namespace Zarvel::PDF
