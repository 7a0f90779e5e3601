#include "ArgumentDump.h"

#include <glog/logging.h>

namespace Zarvel {

QString HideQueryValues(const QString& text) {
    const int query = text.indexOf('?');
    if (query < 0) {
        return text;
    }
    int end = text.indexOf('#', query);
    if (end < 0) {
        end = text.size();
    }
    const QString hidden = QStringLiteral("…");
    QStringList items = text.mid(query + 1, end - query - 1).split('&');
    for (QString& item : items) {
        if (item.isEmpty()) {
            continue;
        }
        const int equals = item.indexOf('=');
        item = equals < 0 ? hidden : item.left(equals + 1) + hidden;
    }
    return text.left(query + 1) + items.join('&') + text.mid(end);
}

void DumpArguments(const QStringList& arguments) {
    LOG(ERROR) << "Arguments count = " << arguments.size() << ", something gone wrong";
    for (const QString& argument : arguments) {
        LOG(ERROR) << "Argument = " << HideQueryValues(argument).toUtf8().constData();
    }
}

}  // namespace Zarvel
