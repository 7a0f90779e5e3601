#pragma once

#include <functional>

namespace Zarvel::PDF {

// Runs the body; an exception of the foundation or of the standard library is logged with its
// full diagnostic information and thrown on, so the process still ends abnormally.
int RunGuarded(const std::function<int()>& body);

}  // namespace Zarvel::PDF
