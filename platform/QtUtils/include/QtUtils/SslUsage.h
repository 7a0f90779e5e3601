#pragma once

namespace Zarvel::Util {

// The program-wide preference for secured connections, true until set. It is recorded only:
// no request to another machine honours false, so passwords and tokens never travel in clear.
void SetDefaultSslUsage(bool useSsl);
bool DefaultSslUsage();

}  // namespace Zarvel::Util
