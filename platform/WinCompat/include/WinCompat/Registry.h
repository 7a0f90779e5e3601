#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace Zarvel::WinCompat {

// One key of the registry, opened by a path such as "HKEY_CURRENT_USER\Software\Classes".
// Each hive is an INI file of its own, <config>/Zarvel/registry/<hive>.ini; the short hive
// names (HKCU, HKLM, HKCR, HKU, HKCC) are accepted too. A value name may hold any character;
// "." names the key's default value. Writes reach the file at once.
class Registry {
public:
    explicit Registry(const QString& path);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // False for a path without a known hive; such a key is empty and ignores writes.
    bool isValid() const;

    // Every value below the key: sub-keys joined by "/", then the value name.
    QStringList allKeys() const;
    // The direct sub-keys, in name order.
    QStringList childGroups() const;
    QVariant value(const QString& name, const QVariant& defaultValue = {}) const;
    void setValue(const QString& name, const QVariant& value);
    // Removes a value, or a sub-key with everything beneath it.
    void remove(const QString& name);
    // False once a write could not reach the hive's file (or was made on an invalid key).
    bool status() const;

    // The file that holds a hive; empty for an unknown hive.
    static QString HiveFile(const QString& hive);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::WinCompat
