#pragma once

#include <QObject>
#include <QString>

namespace Zarvel::PDF::QML {

// Lets QML write into the program log ("guiLogsController"). The lines are INFO lines holding
// the text alone; each level is written only from its glog verbosity on.
class GuiLogsController : public QObject {
    Q_OBJECT
public:
    static constexpr int kErrorVerbosity = 50;
    static constexpr int kWarningVerbosity = 51;
    static constexpr int kDebugVerbosity = 52;

    GuiLogsController();
    explicit GuiLogsController(QObject* parent);
    ~GuiLogsController() override;

    Q_INVOKABLE void logError(const QString& text);
    Q_INVOKABLE void logWarning(const QString& text);
    Q_INVOKABLE void logDebug(const QString& text);
};

}  // namespace Zarvel::PDF::QML
