/*
 * The three log methods differ only in the threshold they hand to one shared helper, which decides
 * whether the text is written.
 */
#include <Foliandra/Logs/GuiLogsController.h>

#include <glog/logging.h>

namespace Zarvel::PDF::QML {

namespace {

void WriteFrom(int verbosity, const QString& text) {
    // The flag is read on each call; at 51, errors (50) and warnings (51) pass while debug text
    // (52) is dropped before its UTF-8 conversion.
    if (FLAGS_v >= verbosity) {
        LOG(INFO) << text.toUtf8().toStdString();
    }
}

}  // namespace

GuiLogsController::GuiLogsController() : GuiLogsController(nullptr) {}

GuiLogsController::GuiLogsController(QObject* parent) : QObject(parent) {}

GuiLogsController::~GuiLogsController() = default;

void GuiLogsController::logError(const QString& text) {
    WriteFrom(kErrorVerbosity, text);
}

void GuiLogsController::logWarning(const QString& text) {
    WriteFrom(kWarningVerbosity, text);
}

void GuiLogsController::logDebug(const QString& text) {
    WriteFrom(kDebugVerbosity, text);
}

}  // namespace Zarvel::PDF::QML
