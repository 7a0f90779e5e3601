#pragma once

#include <QString>
#include <QStringList>

namespace Zarvel {

// The text with every value of a link's query replaced by "…", so a one-time code never
// reaches a log: "doxenta://magiclink/?code=…". A query item without "=" is replaced whole.
QString HideQueryValues(const QString& text);

// Outside text as a log may hold it: a link's user and password are dropped, its query values
// hidden, and control characters (line breaks, terminal escapes, bidirectional controls)
// written as "\x1b" or "\u202e".
QString ForLog(const QString& text);

// Logs at ERROR level the argument count and then each argument, the program path first,
// each as ForLog gives it.
void DumpArguments(const QStringList& arguments);

}  // namespace Zarvel
