/*
 * Keeps string values by group and key in a per-user INI file through QSettings. Group names pass
 * through Encode on the way in and Decode when everything is listed, so callers see only the plain
 * names. Each operation opens its group and closes it again before it returns, because QSettings
 * resolves names against the open group. Changes are synced to the file at once.
 */
#include <Foliandra/Cloud/CloudStorageInfo.h>

#include <QSettings>

namespace Zarvel::PDF::Cloud {

namespace {

// Ids come from the server; "/" or "\" in a group name would nest groups, so each name is
// stored as "g" and the hex of its UTF-8 bytes.
QString Encode(const std::string& group) {
    // For example, "ab" is stored as "g6162".
    return "g" + QString::fromLatin1(QByteArray::fromStdString(group).toHex());
}

bool Decode(const QString& stored, std::string& group) {
    if (!stored.startsWith('g')) {
        return false;
    }
    const QByteArray hex = stored.mid(1).toLatin1();
    const QByteArray bytes = QByteArray::fromHex(hex);
    // fromHex skips characters that are not hex digits, so only encoding the bytes again shows a
    // foreign name: "g6x1" or the upper-case "g6A" does not come back the same.
    if (bytes.toHex() != hex) {
        return false;  // not written by this store
    }
    group = bytes.toStdString();
    return true;
}

// Opens a group for the scope of one operation.
class GroupScope {
public:
    GroupScope(QSettings& settings, const std::string& group) : settings_(settings) {
        settings_.beginGroup(Encode(group));
    }
    ~GroupScope() { settings_.endGroup(); }
    GroupScope(const GroupScope&) = delete;
    GroupScope& operator=(const GroupScope&) = delete;

private:
    QSettings& settings_;
};

const std::string kHiddenGroup = "com";

}  // namespace

CloudStorageInfo::CloudStorageInfo()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Zarvel",
                                            "doxenta/cloud")) {}

CloudStorageInfo::~CloudStorageInfo() = default;

bool CloudStorageInfo::ContainsGroup(const std::string& group) const {
    return settings_->childGroups().contains(Encode(group));
}

void CloudStorageInfo::RemoveGroup(const std::string& group) {
    settings_->remove(Encode(group));
    settings_->sync();
}

void CloudStorageInfo::Set(const std::string& group, const std::string& key,
                           const std::string& value) {
    {
        GroupScope scope(*settings_, group);
        settings_->setValue(QString::fromStdString(key), QByteArray::fromStdString(value));
    }
    settings_->sync();
}

bool CloudStorageInfo::Contains(const std::string& group, const std::string& key) {
    GroupScope scope(*settings_, group);
    return settings_->contains(QString::fromStdString(key));
}

std::string CloudStorageInfo::Get(const std::string& group, const std::string& key) {
    GroupScope scope(*settings_, group);
    // A missing key gives an empty string, just as a stored empty value does; Contains tells the
    // two apart.
    return settings_->value(QString::fromStdString(key)).toByteArray().toStdString();
}

ICloudInfoStorage::AllSettings CloudStorageInfo::GetAllSettings() {
    AllSettings all;
    for (const QString& stored : settings_->childGroups()) {
        std::string group;
        // The hidden group is left out of this listing only; the other methods still reach it by
        // name.
        if (!Decode(stored, group) || group == kHiddenGroup) {
            continue;
        }
        Group values;
        // The name is already encoded here, and GroupScope would encode it a second time.
        settings_->beginGroup(stored);
        for (const QString& key : settings_->allKeys()) {
            values[key.toStdString()] = settings_->value(key).toByteArray().toStdString();
        }
        settings_->endGroup();
        if (!values.empty()) {
            all.emplace(group, std::move(values));
        }
    }
    return all;
}

}  // namespace Zarvel::PDF::Cloud
