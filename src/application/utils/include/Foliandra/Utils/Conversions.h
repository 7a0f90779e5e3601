#pragma once

#include <Foundation/ioPath.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

namespace Zarvel::PDF::Util {

// Paths between Qt text and ioPath, through UTF-8.
ioPath ToIoPath(const QString& path);
QString ToQString(const ioPath& path);

// A list of URLs or texts from a QML value: a value that already holds such a list is taken
// as it is, any other is read as a list whose items are converted one by one. An empty or
// missing value gives an empty list.
QList<QUrl> VariantToUrlList(const QVariant& value);
QStringList VariantToStringList(const QVariant& value);

}  // namespace Zarvel::PDF::Util
