/*
 * Defines InitializeCrashSender with an empty body, so calling it changes nothing.
 */
#include <ProductServices/CrashSender.h>

namespace Zarvel::App {

void InitializeCrashSender() {}

}  // namespace Zarvel::App
