/*
 * Gathers failed opens and tells them together through a zero-interval, single-shot timer. Add and
 * Idle arm it, and its timeout hands the lines to the callback if something is still untold and no
 * opening is going on. A timeout that finds the opening busy does nothing, so Idle has to arm the
 * timer again afterwards.
 */
#include "OpenFailures.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Zarvel::PDF {
namespace {

QString Text(const char* text) { return QCoreApplication::translate("ModelController", text); }

}  // namespace

OpenFailures::OpenFailures(std::function<bool()> busy_, std::function<void(const QStringList&)> tell_)
    : busy(std::move(busy_)), tell(std::move(tell_)) {
    post.setSingleShot(true);
    post.setInterval(0);
    QObject::connect(&post, &QTimer::timeout, [this] {
        if (!untold || busy())
            return;
        untold = false;
        tell(Lines());
    });
}

void OpenFailures::Add(const QString& path, const QString& reason) {
    ++count;
    if (named.size() < static_cast<size_t>(kNamed)) {
        const QString name = QFileInfo(path).fileName();
        // A path that ends in a slash has no file name, so the whole path is shown.
        named.emplace_back(name.isEmpty() ? path : name, reason);
    }
    untold = true;
    post.start();
}

void OpenFailures::Idle() {
    if (untold)
        post.start();
}

void OpenFailures::Seen() {
    named.clear();
    count = 0;
}

QStringList OpenFailures::Lines() const {
    if (count == 1)
        return {Text("Could not open the file."), named.front().first, named.front().second};
    QStringList lines{Text("Could not open these files:")};
    for (const auto& [name, reason] : named)
        lines << name + QStringLiteral(": ") + reason;
    // Twelve failures give ten named lines and a last one for the other 2.
    if (count > kNamed)
        lines << QCoreApplication::translate("ModelController", "… and %n more.", nullptr, count - kNamed);
    return lines;
}

}  // namespace Zarvel::PDF
