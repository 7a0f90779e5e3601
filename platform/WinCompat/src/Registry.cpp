/*
 * Maps registry paths onto INI files, one per hive, through QSettings. The constructor turns the
 * first path part into the hive's file and opens the rest as a nested group, so later names are
 * relative to that key. Names are encoded on the way in and decoded on the way out, and each write
 * is synced at once, with the outcome kept for status(). A path without a known hive leaves the
 * settings null, which the other methods check before use.
 */
#include <WinCompat/Registry.h>

#include <Foundation/AppLocations.h>

#include <QDir>
#include <QSettings>

#include <map>

namespace Zarvel::WinCompat {

namespace {

// Long and short names lead to the same long name, which is also the file name, so HKCU and
// HKEY_CURRENT_USER share one file.
const std::map<QString, QString>& HiveNames() {
    static const std::map<QString, QString> names = {
        {"HKEY_CURRENT_USER", "HKEY_CURRENT_USER"},   {"HKCU", "HKEY_CURRENT_USER"},
        {"HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE"}, {"HKLM", "HKEY_LOCAL_MACHINE"},
        {"HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT"},   {"HKCR", "HKEY_CLASSES_ROOT"},
        {"HKEY_USERS", "HKEY_USERS"},                 {"HKU", "HKEY_USERS"},
        {"HKEY_CURRENT_CONFIG", "HKEY_CURRENT_CONFIG"}, {"HKCC", "HKEY_CURRENT_CONFIG"},
    };
    return names;
}

// A key or value name as one INI key part: the group separators of QSettings and the escape
// character itself are percent-encoded, so names such as file paths come back unchanged.
QString Encode(const QString& name) {
    QString encoded;
    for (const QChar c : name) {
        if (c == '%' || c == '/' || c == '\\') {
            // Two upper-case hex digits follow the percent sign: "/" becomes "%2F", and "100%"
            // becomes "100%25".
            encoded += QString("%%1").arg(c.unicode(), 2, 16, QChar('0')).toUpper();
        } else {
            encoded += c;
        }
    }
    return encoded;
}

QString Decode(const QString& part) {
    QString decoded;
    for (int i = 0; i < part.size(); ++i) {
        bool ok = false;
        // A percent sign without two characters after it, or with ones that are not hex, is kept
        // as plain text.
        const int code = part.at(i) == '%' && i + 2 < part.size() ? part.mid(i + 1, 2).toInt(&ok, 16) : 0;
        if (ok) {
            decoded += QChar(code);
            // Skips the two digits just read; the loop steps over the percent sign.
            i += 2;
        } else {
            decoded += part.at(i);
        }
    }
    return decoded;
}

}  // namespace

struct Registry::Impl {
    std::unique_ptr<QSettings> settings;  // null for an unknown hive
    bool written = true;

    void Sync() {
        settings->sync();
        // Once false it stays false, so a later write that works does not hide an earlier loss.
        written = written && settings->status() == QSettings::NoError;
    }
};

Registry::Registry(const QString& path) : impl_(std::make_unique<Impl>()) {
    // Empty parts are skipped, so doubled or trailing backslashes do no harm.
    // "HKCU\Software\Classes" opens HKEY_CURRENT_USER.ini at the group "Software/Classes".
    QStringList parts = path.split('\\', Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return;
    }
    const QString file = HiveFile(parts.takeFirst());
    if (file.isEmpty()) {
        return;
    }
    impl_->settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    QStringList group;
    for (const QString& part : parts) {
        group << Encode(part);
    }
    // A path of just a hive opens no group, and the key then covers the whole file.
    if (!group.isEmpty()) {
        impl_->settings->beginGroup(group.join('/'));
    }
}

Registry::~Registry() = default;

QString Registry::HiveFile(const QString& hive) {
    // The table holds upper-case names, so the hive is found in any letter case.
    const auto found = HiveNames().find(hive.toUpper());
    if (found == HiveNames().end()) {
        return {};
    }
    const QString config = QString::fromStdString(Core::AppLocations::GetLocations().GetConfigFolder().utf8string());
    return QDir(config).filePath("Zarvel/registry/" + found->second + ".ini");
}

bool Registry::isValid() const {
    return impl_->settings != nullptr;
}

QStringList Registry::allKeys() const {
    if (!impl_->settings) {
        return {};
    }
    QStringList keys;
    for (const QString& key : impl_->settings->allKeys()) {
        // Split before decoding: a decoded name may itself contain "/", which would be taken for a
        // separator.
        QStringList parts = key.split('/');
        for (QString& part : parts) {
            part = Decode(part);
        }
        keys << parts.join('/');
    }
    return keys;
}

QStringList Registry::childGroups() const {
    if (!impl_->settings) {
        return {};
    }
    QStringList groups;
    for (const QString& group : impl_->settings->childGroups()) {
        groups << Decode(group);
    }
    return groups;
}

QVariant Registry::value(const QString& name, const QVariant& defaultValue) const {
    return impl_->settings ? impl_->settings->value(Encode(name), defaultValue) : defaultValue;
}

void Registry::setValue(const QString& name, const QVariant& value) {
    if (!impl_->settings) {
        // An ignored write still counts as failed, so status() tells the caller about it.
        impl_->written = false;
        return;
    }
    impl_->settings->setValue(Encode(name), value);
    impl_->Sync();
}

void Registry::remove(const QString& name) {
    if (!impl_->settings) {
        impl_->written = false;
        return;
    }
    // The name is encoded as a single part, so it reaches a direct value or sub-key only; a "/" in
    // it is not a path.
    impl_->settings->remove(Encode(name));
    impl_->Sync();
}

bool Registry::status() const { return impl_->written; }

}  // namespace Zarvel::WinCompat
