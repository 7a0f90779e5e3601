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

namespace {

// "scheme://user:password@host…" without "user:password@"; other text stays.
QString WithoutUserInfo(const QString& text) {
    const int start = text.indexOf(QLatin1String("://"));
    if (start < 0) {
        return text;
    }
    const int authority = start + 3;
    int end = text.size();
    for (const QChar stop : {QChar('/'), QChar('?'), QChar('#')}) {
        const int at = text.indexOf(stop, authority);
        if (at >= 0 && at < end) {
            end = at;
        }
    }
    const int user = text.lastIndexOf('@', end - 1);
    return user >= authority ? text.left(authority) + text.mid(user + 1) : text;
}

bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
           (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

QString EscapeControls(const QString& text) {
    QString escaped;
    for (const char32_t c : text.toUcs4()) {
        if (c == '\\') {
            escaped += QLatin1String("\\\\");
        } else if (!IsControl(c)) {
            escaped += QString::fromUcs4(&c, 1);
        } else if (c < 0x100) {
            escaped += QStringLiteral("\\x%1").arg(static_cast<uint>(c), 2, 16, QChar('0'));
        } else {
            escaped += QStringLiteral("\\u%1").arg(static_cast<uint>(c), 4, 16, QChar('0'));
        }
    }
    return escaped;
}

}  // namespace

QString ForLog(const QString& text) { return EscapeControls(HideQueryValues(WithoutUserInfo(text))); }

void DumpArguments(const QStringList& arguments) {
    LOG(ERROR) << "Arguments count = " << arguments.size() << ", something gone wrong";
    for (const QString& argument : arguments) {
        LOG(ERROR) << "Argument = " << ForLog(argument).toUtf8().constData();
    }
}

}  // namespace Zarvel
