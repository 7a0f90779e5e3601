/*
 * Turns a fixed table of action ids into key sequences and looks them up. The constructor fills a
 * multimap, with MakeKeySequence resolving each key; GetKeySequences reads it, and the other
 * getters only turn its result into text. The map is not changed after construction, so lookups
 * need no order of calls.
 */
#include <Foliandra/Utils/ShortcutProvider.h>

#include <QtUtils/StandardKeys.h>

namespace Zarvel::PDF::Util {

namespace {
// Both texts are string literals, which live as long as the program, so plain pointers are enough.
struct Entry {
    const char* id;
    KeyName key;
};

// The order matters only for ids with several entries; every id has one.
const Entry kTable[] = {
    {"createNewFile", QKeySequence::New},
    {"openFile", QKeySequence::Open},
    {"save", QKeySequence::Save},
    {"saveAs", "Ctrl+Shift+S"},
    {"metadata", "Ctrl+D"},
    {"print", QKeySequence::Print},
    {"search", "Ctrl+F"},
    {"onlineHelp", "F1"},
    {"edit", "Ctrl+E"},
    {"copy", QKeySequence::Copy},
    {"cut", QKeySequence::Cut},
    {"paste", QKeySequence::Paste},
    {"undo", QKeySequence::Undo},
    {"redo", QKeySequence::Redo},
    {"delete", QKeySequence::Delete},
    {"selectAll", QKeySequence::SelectAll},
    {"newTab", "Ctrl+T"},
    {"closeTab", "Ctrl+W"},
    {"closeAllTabs", "Ctrl+Shift+W"},
    {"zoomIn", QKeySequence::ZoomIn},
    {"zoomOut", QKeySequence::ZoomOut},
    {"fitToWidth", "Ctrl+1"},
    {"fitToHeight", "Ctrl+2"},
    {"nextTab", "Ctrl+Tab"},
    {"previousTab", "Ctrl+Shift+Tab"},
    {"pageBegin", "Home"},
    {"pageEnd", "End"},
    {"pageUp1", "Page Up"},
    {"pageUp2", "Up"},
    {"pageDown1", "Page Down"},
    {"pageDown2", "Down"},
    {"nextPage", "Right"},
    {"prevPage", "Left"},
    {"reloadStyleSheet", "Ctrl+Alt+R"},
    {"fullscreen", QKeySequence::FullScreen},
};

}  // namespace

QKeySequence MakeKeySequence(const KeyName& key) {
    // Standard keys depend on the platform. Full screen takes its sequence from the project's own
    // function instead of Qt's bindings.
    if (const auto* standard = std::get_if<QKeySequence::StandardKey>(&key))
        return *standard == QKeySequence::FullScreen ? Zarvel::Util::FullScreenKeySequence() : QKeySequence(*standard);
    // The variant has two alternatives and the first is ruled out above, so this get cannot throw.
    return QKeySequence(QString::fromLatin1(std::get<const char*>(key)), QKeySequence::NativeText);
}

ShortcutProvider::ShortcutProvider(QObject* parent)
    : QObject(parent), table_(std::make_unique<std::multimap<QString, QKeySequence>>()) {
    // A multimap keeps entries with equal keys in the order of insertion, so the first table entry
    // of an id stays its main sequence.
    for (const Entry& entry : kTable)
        table_->emplace(QString::fromLatin1(entry.id), MakeKeySequence(entry.key));
}

ShortcutProvider::~ShortcutProvider() = default;

QList<QKeySequence> ShortcutProvider::GetKeySequences(const QString& actionId) const {
    QList<QKeySequence> sequences;
    // For an unknown id both ends are equal, the loop does not run and the list stays empty.
    const auto range = table_->equal_range(actionId);
    for (auto it = range.first; it != range.second; ++it)
        sequences.append(it->second);
    return sequences;
}

QString ShortcutProvider::GetShortcutMainNativeText(const QString& actionId) const {
    const auto sequences = GetKeySequences(actionId);
    // first() must not be called on an empty list, hence the test.
    return sequences.isEmpty() ? QString() : sequences.first().toString(QKeySequence::NativeText);
}

QStringList ShortcutProvider::getShortcutTexts(const QString& shortcutName) const {
    QStringList texts;
    // A standard key without a binding on this platform still adds an empty text, so the list has
    // one text for each table entry of the id.
    for (const QKeySequence& sequence : GetKeySequences(shortcutName))
        texts.append(sequence.toString(QKeySequence::PortableText));
    return texts;
}

QString ShortcutProvider::getShortcutMainText(const QString& shortcutName) const {
    const auto sequences = GetKeySequences(shortcutName);
    // Portable text is the same on every platform and in every language: "closeTab" gives "Ctrl+W"
    // even where the native text shows symbols.
    return sequences.isEmpty() ? QString() : sequences.first().toString(QKeySequence::PortableText);
}

}  // namespace Zarvel::PDF::Util
