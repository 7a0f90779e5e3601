/*
 * Remembers the last opened page of each document in a map keyed by the file's URL. The map is
 * read from one byte array at construction, changed in memory, and written back whole after a
 * delay and at destruction.
 */
#include <Foliandra/Settings/DocumentStateSettings.h>

#include <Settings/ByteArrayConverter.h>
#include <Settings/ISettingsManager.h>

#include <QDataStream>

namespace Zarvel::PDF::Settings {

namespace {

const std::string kLastOpenedPagesKey = "LastOpenedPages";

QUrl KeyOf(const ioPath& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.utf8string()));
}

}  // namespace

DocumentStateSettings::DocumentStateSettings(const std::shared_ptr<App::ISettingsManager>& settings)
    : settings_(settings), delayedSave_([this] { Save(); }) {
    const QByteArray bytes = App::ByteArrayConverter<QByteArray>::FromVector(
        settings_->GetByteArray(kLastOpenedPagesKey, {}));
    QDataStream stream(bytes);
    // Must stay the same version as in Save, or the stored bytes may be read wrongly.
    stream.setVersion(QDataStream::Qt_5_12);
    stream >> pages_;
    // With nothing stored the stream ends too early, so a first run also comes through here and
    // starts empty.
    if (stream.status() != QDataStream::Ok) {
        pages_.clear();  // unreadable data is replaced by the next save
    }
}

DocumentStateSettings::~DocumentStateSettings() {
    Save();
}

int DocumentStateSettings::GetLastOpenedPage(const ioPath& path) const {
    // -1 means that no page is remembered for the document.
    return pages_.value(KeyOf(path), -1);
}

void DocumentStateSettings::SetLastOpenedPage(const ioPath& path, int page) {
    pages_.insert(KeyOf(path), page);
    delayedSave_.Schedule();
}

void DocumentStateSettings::Save() {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_12);
    stream << pages_;
    settings_->SetByteArray(kLastOpenedPagesKey, App::ByteArrayConverter<QByteArray>::ToVector(bytes));
}

}  // namespace Zarvel::PDF::Settings
