/*
 * Turns enum values, numbers, colours and Qt strings into the std::string texts used in
 * statistics. The enum overloads share textOf, which uses the enumerator's number as an index into
 * a list of texts, so the order of a list must match the numbering of its enum, and a new
 * enumerator needs its text at the same position. The colour functions share one table of known
 * colours, which decides both the reported name and whether the colour counts as a default one.
 */
#include <Foliandra/Statistics/StatisticsFormatters.h>

#include <QColor>
#include <QString>

#include <glog/logging.h>

#include <initializer_list>
#include <map>

namespace Zarvel::PDF::Statistics {

namespace {

// The text of a value by its number; a null entry is a value without a text. Unknown values
// give "" and, when the table has a log name, an error line.
std::string textOf(int value, std::initializer_list<const char*> texts, const char* logName) {
    // The test for negative values comes first because the cast would turn -1 into a huge index. A
    // null entry fails the last test and so takes the same path as a number past the end.
    if (value >= 0 && static_cast<std::size_t>(value) < texts.size() && texts.begin()[value]) {
        return texts.begin()[value];
    }
    if (logName) {
        LOG(ERROR) << "Unknown type of " << logName << ": " << value;
    }
    return {};
}

// The keys are written as QColor::name() returns them, "#rrggbb" in lower case. A key with capital
// letters would never be found.
const std::map<QString, std::string> kColorNames = {
    {QStringLiteral("#ff0000"), "RED"},
    {QStringLiteral("#ff8721"), "ORANGE"},
    {QStringLiteral("#ffe610"), "YELLOW"},
    {QStringLiteral("#4eb260"), "GREEN"},
};

}  // namespace

std::string ToStatisticsString(TextBlockActions::Operation value) {
    return textOf(value, {"DELETE", "CUT", "COPY", "PASTE", "EDIT", "MOVE"}, "TextBlocAction::Operation");
}

std::string ToStatisticsString(TextBlockActions::Source value) {
    // Number 0 has no text: it gives "" and logs an error. HOTKEY is therefore 1 and C_MENU is 2.
    return textOf(value, {nullptr, "HOTKEY", "C_MENU"}, "TextBlocAction::Source");
}

std::string ToStatisticsString(CopyImage::Source value) {
    return textOf(value, {"HOTKEY", "C_MENU"}, "CopyImage::Source");
}

std::string ToStatisticsString(CopyText::Source value) {
    return textOf(value, {"HOTKEY", "C_MENU"}, "CopyText::Source");
}

std::string ToStatisticsString(OpenMetadataWindow::Source value) {
    return textOf(value, {"HOTKEY", "MENU"}, "OpenMetadataWindow::Source");
}

std::string ToStatisticsString(TextHighlightedParams::Source value) {
    return textOf(value, {"TOOLBAR", "C_MENU", "MOUSE_MOVING"}, "TextHighlightedParams::Source");
}

std::string ToStatisticsString(HighlightDeletedParams::Source value) {
    return textOf(value, {"SIDEBAR", "C_MENU", "HOTKEY"}, "HighlightDeletedParams::Source");
}

std::string ToStatisticsString(PrintParams::Source value) {
    return textOf(value, {"TOOLBAR", "MENU", "HOTKEY"}, "PrintParams::Source");
}

std::string ToStatisticsString(CreateFile::Source value) {
    return textOf(value, {"START_PAGE", "MENU", "HOTKEY"}, "CreateNewFile::Source");
}

std::string ToStatisticsString(MenuType::Type value) {
    return textOf(value, {"FILE", "EDIT", "PAGES", "VIEW", "SETTINGS", "HELP", "TAB"}, "MenuType::Type");
}

std::string ToStatisticsString(SaveFile::Source value) {
    return textOf(value, {"TOOLBAR", "MENU_SAVE", "MENU_SAVE_AS", "HOTKEY_SAVE", "HOTKEY_SAVE_AS"},
                  "SaveFile::Source");
}

std::string ToStatisticsString(SearchFile::Source value) {
    return textOf(value, {"TOOLBAR", "MENU", "HOTKEY"}, "SearchFile::Source");
}

std::string ToStatisticsString(ContentMode::Mode value) {
    return textOf(value, {"CONTENT", "START_PAGE", "FSP"}, "ContentMode::Mode");
}

// The literal is split after \xA2 because a hex escape takes in all hex digits that follow, and
// the A and B of ABBAR are hex digits.
std::string ToStatisticsString(NewTabOpen::Source value) {
    // The tab-bar text starts with the Cyrillic capital Te (D0 A2), as receivers expect it.
    return textOf(value, {"MENU", "HOTKEY", "\xD0\xA2" "ABBAR"}, "NewTabOpen::Source");
}

std::string ToStatisticsString(SlidaraOpen::Source value) {
    return textOf(value, {"MENU", "TOOLBAR", "HOTKEY", "CONTEXT_MENU"}, "SlidaraOpen::Source");
}

std::string ToStatisticsString(NewWindowOpen::Source value) {
    return textOf(value, {"MENU", "TAB_C_MENU", "TAB_DRAG"}, "NewWindowOpen::Source");
}

std::string ToStatisticsString(OperationWithProtectedFile::Source value) {
    return textOf(value, {"PRINT", "EDIT", "SAVE", "MANAGE_PAGE", "UNDO_REDO"}, "OperationWithProtectedFile::Source");
}

std::string ToStatisticsString(ErrorType value) {
    // Number 3 has no text, yet its place must stay filled, or OTHER_ERROR would move from 4 to 3.
    // With no log name, 3 and unknown numbers give "" silently.
    return textOf(static_cast<int>(value), {"RECENT", "OPEN_UNSUPPORTED_FILE", "ADD_UNSUPPORTED_FILE", nullptr,
                                            "OTHER_ERROR"},
                  nullptr);
}

std::string ToStatisticsString(SaveType value) {
    return textOf(static_cast<int>(value), {"SAVE", "SAVE_AS"}, nullptr);
}

std::string ToStatisticsString(PrintOrientation value) {
    return textOf(static_cast<int>(value), {"AUTO", "LANDSCAPE", "PORTRAIT"}, "PrintOrientation");
}

std::string ToStatisticsString(PageScaleType value) {
    return textOf(static_cast<int>(value), {"ACTUAL", "FITTED", "SHRINKED", "CUSTOM"}, "PageScaleType");
}

std::string ToStatisticsString(PrintRange value) {
    return textOf(static_cast<int>(value), {"ALL", "CURRENT", "PAGES"}, "PrintRange");
}

std::string ToStatisticsFlag(bool value) { return value ? "YES" : "NO"; }

std::string ToStatisticsNumber(int value) { return std::to_string(value); }

std::string ToStatisticsNumber(long long value) { return std::to_string(value); }

// Keeps six significant digits and drops trailing zeros: 96.0 gives "96", 1.5 gives "1.5" and
// 1234567.0 gives "1.23457e+06". The decimal separator is a point whatever the system locale.
std::string ToStatisticsNumber(double value) { return QString::number(value, 'g', 6).toStdString(); }

std::string ToStatisticsText(const QString& value) { return value.toStdString(); }

// Falls back to the hex text for a colour outside the table, so #123456 is reported as "#123456".
// name() leaves out the alpha, so a half-transparent #ff0000 is still "RED".
std::string ToStatisticsColorName(const QColor& color) {
    const QString name = color.name();
    const auto known = kColorNames.find(name);
    return known != kColorNames.end() ? known->second : name.toStdString();
}

// Looks in the same table as ToStatisticsColorName, so "DEFAULT" goes with a colour word and
// "CUSTOM" with a hex text.
std::string ToStatisticsColorType(const QColor& color) {
    return kColorNames.count(color.name()) ? "DEFAULT" : "CUSTOM";
}

}  // namespace Zarvel::PDF::Statistics
