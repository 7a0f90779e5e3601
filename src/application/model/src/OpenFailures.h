#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

namespace Zarvel::PDF {

// Open errors told together. Failures that come while files are still being opened, or in the
// same turn of the event loop, are told at once, naming each file with its reason; until the
// user has closed the box that tells them, later ones join it (it is told again, whole), so a
// burst of failing requests makes one box, not one each. GUI thread only.
class OpenFailures {
public:
    // `busy`: files are still being opened (the telling waits for Idle). `tell`: the box's lines,
    // the first its heading.
    OpenFailures(std::function<bool()> busy, std::function<void(const QStringList& lines)> tell);

    void Add(const QString& path, const QString& reason);
    // The opening has ended: what was gathered is told once the event loop turns.
    void Idle();
    // The box was closed: the next failure starts a new one.
    void Seen();

    // Files named in the box; the others are counted.
    static constexpr int kNamed = 10;

private:
    QStringList Lines() const;

    std::function<bool()> busy;
    std::function<void(const QStringList&)> tell;
    std::vector<std::pair<QString, QString>> named;  // file name and reason
    int count = 0;
    bool untold = false;
    QTimer post;
};

}  // namespace Zarvel::PDF
