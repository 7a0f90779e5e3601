/*
 * List model of font families, each with its styles, for a view and for lookups by row or by name.
 * SetFonts appends one family per call and Clear empties the model, so rows run from 0 without
 * gaps and serve as the keys of the map.
 */
#include <Foliandra/QML/FontListModel.h>

#include <FontsProvider/SystemFonts.h>

namespace Zarvel::PDF::QML {

FontListModel::FontListModel(QObject* parent)
    : QAbstractListModel(parent), fonts_(std::make_unique<std::map<int, std::pair<QString, QStringList>>>()) {}

FontListModel::~FontListModel() = default;

int FontListModel::rowCount(const QModelIndex&) const {
    return static_cast<int>(fonts_->size());
}

QVariant FontListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != TextRole) {
        return {};
    }
    const auto found = fonts_->find(index.row());
    return found == fonts_->end() ? QVariant() : QVariant(found->second.first);
}

QHash<int, QByteArray> FontListModel::roleNames() const {
    return {{TextRole, "text"}};
}

QStringList FontListModel::getStyleModel(int index) const {
    const auto found = fonts_->find(index);
    return found == fonts_->end() ? QStringList() : found->second.second;
}

QVariantMap FontListModel::get(int row) const {
    QVariantMap entry;
    // A row out of range gives an empty map. Otherwise the role names become the keys, so the
    // family is found under text.
    if (row < 0 || row >= rowCount()) {
        return entry;
    }
    const auto names = roleNames();
    for (auto role = names.cbegin(); role != names.cend(); ++role) {
        entry.insert(QString::fromUtf8(role.value()), data(index(row), role.key()));
    }
    return entry;
}

int FontListModel::familyRow(const QString& family) const {
    const auto rowOf = [this](const QString& name) {
        for (const auto& [row, entry] : *fonts_)
            if (entry.first == name)
                return row;
        return -1;
    };
    const int listed = rowOf(family);
    if (listed >= 0 || family.isEmpty())
        return listed;
    // A family missing from the list is replaced by the one that serves it, provided that one is
    // listed. If not, the result is -1.
    const QString serving = QString::fromStdString(Fonts::ServingFamily(family.toStdString()));
    return serving.isEmpty() ? -1 : rowOf(serving);
}

// The owner fills the model right after Clear, before a view shows it: no insertion signals.
void FontListModel::SetFonts(const QString& family, QStringList styles) {
    const QString regular = QStringLiteral("Regular");
    // Regular moves to the front and the rest keep their order: Bold, Italic, Regular becomes
    // Regular, Bold, Italic. At -1 (absent) or 0 nothing needs moving.
    const int position = styles.indexOf(regular);
    if (position > 0) {
        styles.removeAt(position);
        styles.prepend(regular);
    }
    const int row = rowCount();
    (*fonts_)[row] = {family, styles};
    emit dataChanged(index(row - 1), index(row));
}

void FontListModel::Clear() {
    beginResetModel();
    fonts_->clear();
    endResetModel();
}

}  // namespace Zarvel::PDF::QML
