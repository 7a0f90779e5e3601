/*
 * Hands the controller's parent to QObject, which then owns the controller.
 */
#include <Facetta/IIPCController.h>

namespace Zarvel::PDF {

IIPCController::IIPCController(QObject* parent) : QObject(parent) {}

IIPCController::~IIPCController() = default;

}  // namespace Zarvel::PDF
