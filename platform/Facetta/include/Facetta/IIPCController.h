#pragma once

#include <QObject>
#include <QString>

namespace Zarvel::PDF {

// The main program's end of the local IPC: what other programs of the product forward to it
// arrives as these signals, on the GUI thread.
class IIPCController : public QObject {
    Q_OBJECT
public:
    explicit IIPCController(QObject* parent = nullptr);
    ~IIPCController() override;

signals:
    // A sign-in link forwarded by the link forwarding program, as it was sent
    // ("magiclink/?code=…", without the scheme).
    void HandleMagicLink(const QString& link);
};

}  // namespace Zarvel::PDF
