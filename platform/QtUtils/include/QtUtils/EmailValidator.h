#pragma once

class QObject;
class QValidator;

namespace Zarvel::Util {

// A validator for one e-mail address, local@domain.tld: no spaces, one "@", a dotted domain
// ending in a name of at least two letters, at most 254 characters in all. A text that can
// still become an address is Intermediate. The parent owns it.
QValidator* GetEmailValidator(QObject* parent);

}  // namespace Zarvel::Util
