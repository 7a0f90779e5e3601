#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QStringList>

#include <map>
#include <memory>
#include <variant>

namespace Zarvel::PDF::Util {

// A key as the table names it: a standard key (its first binding on this platform) or a key
// string in native text.
using KeyName = std::variant<QKeySequence::StandardKey, const char*>;
QKeySequence MakeKeySequence(const KeyName& key);

// The program's shortcut table: action id ("closeTab") to key sequence. Every instance builds
// the same fixed table; widgets ask for sequences and native texts, QML for portable texts.
class ShortcutProvider : public QObject {
    Q_OBJECT
public:
    explicit ShortcutProvider(QObject* parent = nullptr);
    ~ShortcutProvider() override;

    // Every sequence stored under the id, in table order; empty for an unknown id.
    QList<QKeySequence> GetKeySequences(const QString& actionId) const;
    // The id's first sequence as native text; empty for an unknown id.
    QString GetShortcutMainNativeText(const QString& actionId) const;

    // Portable texts, which QML's Shortcut parses back.
    Q_INVOKABLE QStringList getShortcutTexts(const QString& shortcutName) const;
    Q_INVOKABLE QString getShortcutMainText(const QString& shortcutName) const;

private:
    std::unique_ptr<std::multimap<QString, QKeySequence>> table_;
};

}  // namespace Zarvel::PDF::Util
