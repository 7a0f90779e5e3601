/*
 * Converts between Qt text and ioPath and unpacks lists that come from QML. Both list functions
 * return a value of exactly the wanted list type at once; others go through ListForm and are
 * converted item by item.
 */
#include <Foliandra/Utils/Conversions.h>

#include <QJSValue>

namespace Zarvel::PDF::Util {

namespace {

// Arrays that QML passes as a var arrive as a QJSValue.
QVariantList ListForm(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QJSValue>()) {
        return value.value<QJSValue>().toVariant().toList();
    }
    return value.toList();
}

}  // namespace

ioPath ToIoPath(const QString& path) {
    return ioPath(path.toUtf8().toStdString());
}

QString ToQString(const ioPath& path) {
    return QString::fromStdString(path.utf8string());
}

QList<QUrl> VariantToUrlList(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QList<QUrl>>()) {
        return value.value<QList<QUrl>>();
    }
    QList<QUrl> urls;
    for (const QVariant& item : ListForm(value)) {
        // An item that does not convert still adds an empty URL, so the result has as many entries
        // as the list read.
        urls << item.toUrl();
    }
    return urls;
}

QStringList VariantToStringList(const QVariant& value) {
    if (value.userType() == QMetaType::QStringList) {
        return value.toStringList();
    }
    QStringList texts;
    for (const QVariant& item : ListForm(value)) {
        texts << item.toString();
    }
    return texts;
}

}  // namespace Zarvel::PDF::Util
