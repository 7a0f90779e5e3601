#pragma once

#include <QString>
#include <QStringList>

namespace Zarvel {

// The text with every value of a link's query replaced by "…", so a one-time code never
// reaches a log: "doxenta://magiclink/?code=…". A query item without "=" is replaced whole.
QString HideQueryValues(const QString& text);

// Logs at ERROR level the argument count and then each argument, the program path first,
// with query values hidden.
void DumpArguments(const QStringList& arguments);

}  // namespace Zarvel
