/*
 * Pins the exact texts that the statistics formatters give for enumerations, flags, numbers,
 * strings and colours, and how MergeDocsParams turns comma-separated tokens into bits. Most tests
 * are tables: each row holds an input, or a text already formatted, beside the expected result,
 * and a loop compares them. Values outside an enumeration are made by casting integers, and a
 * LogCapture shows whether the formatter logged an error. The last test registers the enumerations
 * with QML and reads them back through a QQmlEngine.
 */
#include <Foliandra/Statistics/MergeDocsParams.h>
#include <Foliandra/Statistics/StatisticsFormatters.h>

#include <TestSupport/LogCapture.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace Zarvel;
using namespace Zarvel::PDF::Statistics;
using PDF::PageScaleType;
using PDF::PrintOrientation;
using PDF::PrintRange;

namespace {

// Casts a number to the enumeration and formats it, which lets a test pass values that no
// enumerator has. Enum has to be named by the caller, as it cannot be deduced from an int.
template <typename Enum>
std::string textOfInt(int value) {
    return ToStatisticsString(static_cast<Enum>(value));
}

TEST(StatisticsFormattersTest, EveryEnumeratorHasItsText) {
    // The formatters run while this array is being built, so the loop below only compares finished
    // strings. The same enumerator name can have different texts in different enumerations:
    // ContextMenu is C_MENU for CopyText, CONTEXT_MENU for SlidaraOpen and TAB_C_MENU for
    // NewWindowOpen.
    const std::pair<std::string, std::string> cases[] = {
        {ToStatisticsString(TextBlockActions::Delete), "DELETE"},
        {ToStatisticsString(TextBlockActions::Cut), "CUT"},
        {ToStatisticsString(TextBlockActions::Copy), "COPY"},
        {ToStatisticsString(TextBlockActions::Paste), "PASTE"},
        {ToStatisticsString(TextBlockActions::Edit), "EDIT"},
        {ToStatisticsString(TextBlockActions::Move), "MOVE"},
        {ToStatisticsString(TextBlockActions::Hotkey), "HOTKEY"},
        {ToStatisticsString(TextBlockActions::ContextMenu), "C_MENU"},
        {ToStatisticsString(CopyImage::Hotkey), "HOTKEY"},
        {ToStatisticsString(CopyImage::ContextMenu), "C_MENU"},
        {ToStatisticsString(CopyText::Hotkey), "HOTKEY"},
        {ToStatisticsString(CopyText::ContextMenu), "C_MENU"},
        {ToStatisticsString(OpenMetadataWindow::Hotkey), "HOTKEY"},
        {ToStatisticsString(OpenMetadataWindow::FileMenu), "MENU"},
        {ToStatisticsString(TextHighlightedParams::Toolbar), "TOOLBAR"},
        {ToStatisticsString(TextHighlightedParams::ContextMenu), "C_MENU"},
        {ToStatisticsString(TextHighlightedParams::MouseMoving), "MOUSE_MOVING"},
        {ToStatisticsString(HighlightDeletedParams::Sidebar), "SIDEBAR"},
        {ToStatisticsString(HighlightDeletedParams::ContextMenu), "C_MENU"},
        {ToStatisticsString(HighlightDeletedParams::Hotkey), "HOTKEY"},
        {ToStatisticsString(PrintParams::Toolbar), "TOOLBAR"},
        {ToStatisticsString(PrintParams::FileMenu), "MENU"},
        {ToStatisticsString(PrintParams::Hotkey), "HOTKEY"},
        {ToStatisticsString(CreateFile::StartPage), "START_PAGE"},
        {ToStatisticsString(CreateFile::Menu), "MENU"},
        {ToStatisticsString(CreateFile::Hotkey), "HOTKEY"},
        {ToStatisticsString(MenuType::File), "FILE"},
        {ToStatisticsString(MenuType::Edit), "EDIT"},
        {ToStatisticsString(MenuType::Pages), "PAGES"},
        {ToStatisticsString(MenuType::View), "VIEW"},
        {ToStatisticsString(MenuType::Settings), "SETTINGS"},
        {ToStatisticsString(MenuType::Help), "HELP"},
        {ToStatisticsString(MenuType::Tab), "TAB"},
        {ToStatisticsString(SaveFile::ToolBar), "TOOLBAR"},
        {ToStatisticsString(SaveFile::MenuSave), "MENU_SAVE"},
        {ToStatisticsString(SaveFile::MenuSaveAs), "MENU_SAVE_AS"},
        {ToStatisticsString(SaveFile::HotKeySave), "HOTKEY_SAVE"},
        {ToStatisticsString(SaveFile::HotKeySaveAs), "HOTKEY_SAVE_AS"},
        {ToStatisticsString(SearchFile::ToolBar), "TOOLBAR"},
        {ToStatisticsString(SearchFile::Menu), "MENU"},
        {ToStatisticsString(SearchFile::HotKey), "HOTKEY"},
        {ToStatisticsString(ContentMode::Content), "CONTENT"},
        {ToStatisticsString(ContentMode::StartPage), "START_PAGE"},
        {ToStatisticsString(ContentMode::FSP), "FSP"},
        {ToStatisticsString(NewTabOpen::Menu), "MENU"},
        {ToStatisticsString(NewTabOpen::Hotkey), "HOTKEY"},
        {ToStatisticsString(NewTabOpen::TabBar), "\xD0\xA2\x41\x42\x42\x41\x52"},
        {ToStatisticsString(SlidaraOpen::Menu), "MENU"},
        {ToStatisticsString(SlidaraOpen::ToolBar), "TOOLBAR"},
        {ToStatisticsString(SlidaraOpen::Hotkey), "HOTKEY"},
        {ToStatisticsString(SlidaraOpen::ContextMenu), "CONTEXT_MENU"},
        {ToStatisticsString(NewWindowOpen::Menu), "MENU"},
        {ToStatisticsString(NewWindowOpen::ContextMenu), "TAB_C_MENU"},
        {ToStatisticsString(NewWindowOpen::TabDrag), "TAB_DRAG"},
        {ToStatisticsString(OperationWithProtectedFile::Print), "PRINT"},
        {ToStatisticsString(OperationWithProtectedFile::Edit), "EDIT"},
        {ToStatisticsString(OperationWithProtectedFile::Save), "SAVE"},
        {ToStatisticsString(OperationWithProtectedFile::ManagePage), "MANAGE_PAGE"},
        {ToStatisticsString(OperationWithProtectedFile::UndoRedo), "UNDO_REDO"},
        {ToStatisticsString(ErrorType::Recent), "RECENT"},
        {ToStatisticsString(ErrorType::OpenUnsupportedFile), "OPEN_UNSUPPORTED_FILE"},
        {ToStatisticsString(ErrorType::AddUnsupportedFile), "ADD_UNSUPPORTED_FILE"},
        {ToStatisticsString(ErrorType::OtherError), "OTHER_ERROR"},
        {ToStatisticsString(SaveType::Save), "SAVE"},
        {ToStatisticsString(SaveType::SaveAs), "SAVE_AS"},
        {ToStatisticsString(PrintOrientation::Auto), "AUTO"},
        {ToStatisticsString(PrintOrientation::Landscape), "LANDSCAPE"},
        {ToStatisticsString(PrintOrientation::Portrait), "PORTRAIT"},
        {ToStatisticsString(PageScaleType::ActualSize), "ACTUAL"},
        {ToStatisticsString(PageScaleType::FitToPage), "FITTED"},
        {ToStatisticsString(PageScaleType::FitToPrintableArea), "SHRINKED"},
        {ToStatisticsString(PageScaleType::Custom), "CUSTOM"},
        {ToStatisticsString(PrintRange::All), "ALL"},
        {ToStatisticsString(PrintRange::Current), "CURRENT"},
        {ToStatisticsString(PrintRange::Range), "PAGES"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(text, expected);
    }
    // size() counts bytes, not characters. The expected text has two bytes above the ASCII range
    // followed by five ASCII letters, which makes seven; a spelling in six plain letters would
    // give 6.
    EXPECT_EQ(ToStatisticsString(NewTabOpen::TabBar).size(), 7u) << "not the all-Latin text";
}

TEST(StatisticsFormattersTest, AValueOutsideItsTableGivesNothingAndOneError) {
    // Each call is wrapped in a lambda so that it runs inside the loop, once a LogCapture exists;
    // called here, it would log before anything was listening. The messages are compared word for
    // word, and the type name in them is not always the C++ one: CreateFile::Source is logged as
    // CreateNewFile::Source. Zero is also outside the table of TextBlockActions::Source.
    const std::pair<std::function<std::string()>, std::string> cases[] = {
        {[] { return textOfInt<MenuType::Type>(7); }, "Unknown type of MenuType::Type: 7"},
        {[] { return textOfInt<TextBlockActions::Source>(5); }, "Unknown type of TextBlocAction::Source: 5"},
        {[] { return textOfInt<TextBlockActions::Source>(0); }, "Unknown type of TextBlocAction::Source: 0"},
        {[] { return textOfInt<TextBlockActions::Operation>(-1); }, "Unknown type of TextBlocAction::Operation: -1"},
        {[] { return textOfInt<CreateFile::Source>(3); }, "Unknown type of CreateNewFile::Source: 3"},
        {[] { return textOfInt<NewTabOpen::Source>(3); }, "Unknown type of NewTabOpen::Source: 3"},
        {[] { return textOfInt<PrintParams::Source>(3); }, "Unknown type of PrintParams::Source: 3"},
        {[] { return textOfInt<PrintOrientation>(3); }, "Unknown type of PrintOrientation: 3"},
        {[] { return textOfInt<PageScaleType>(4); }, "Unknown type of PageScaleType: 4"},
        {[] { return textOfInt<PrintRange>(3); }, "Unknown type of PrintRange: 3"},
    };
    for (const auto& [format, message] : cases) {
        // A new capture for each row keeps the count at one error per call instead of adding up
        // over the table.
        Zarvel::Test::LogCapture log;
        EXPECT_EQ(format(), "") << message;
        // Has to be an ASSERT, because the next line reads entry 0, which would not exist if
        // nothing had been logged.
        ASSERT_EQ(log.count(google::GLOG_ERROR), 1) << log.dump();
        EXPECT_EQ(log.entries(google::GLOG_ERROR)[0].text, message);
    }

    // ErrorType and SaveType behave differently from the table above: an unknown value gives an
    // empty text and no log entry of any severity.
    Zarvel::Test::LogCapture log;
    EXPECT_EQ(textOfInt<ErrorType>(3), "");
    EXPECT_EQ(textOfInt<ErrorType>(7), "");
    EXPECT_EQ(textOfInt<SaveType>(2), "");
    EXPECT_TRUE(log.entries().empty()) << log.dump();
}

TEST(StatisticsFormattersTest, FlagsNumbersAndTexts) {
    // The type of the argument decides the format. The integer 1234567 keeps all its digits, but
    // as a double it is cut to six significant digits and becomes 1.23457e+06; in the same way
    // 141.2121 becomes 141.212. Whole doubles lose their decimal point, so 2.0 gives 2. Text
    // passes through as UTF-8 with its outer spaces kept.
    const std::pair<std::string, std::string> cases[] = {
        {ToStatisticsFlag(true), "YES"},
        {ToStatisticsFlag(false), "NO"},
        {ToStatisticsNumber(0), "0"},
        {ToStatisticsNumber(-1), "-1"},
        {ToStatisticsNumber(1234567), "1234567"},
        {ToStatisticsNumber(5000000000LL), "5000000000"},
        {ToStatisticsNumber(2.0), "2"},
        {ToStatisticsNumber(0.5), "0.5"},
        {ToStatisticsNumber(1.5), "1.5"},
        {ToStatisticsNumber(100.0), "100"},
        {ToStatisticsNumber(1234567.0), "1.23457e+06"},
        {ToStatisticsNumber(96.0), "96"},
        {ToStatisticsNumber(141.2121), "141.212"},
        {ToStatisticsText(QString::fromUtf8(" caller \xC3\xA9 text ")), " caller \xC3\xA9 text "},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(text, expected);
    }
}

TEST(StatisticsFormattersTest, HighlightColoursByTheirRgb) {
    // Only red, green and blue take part in the match: pure red with an alpha of 40 is still RED.
    // The match is exact, so one step of blue, as in (255, 0, 1), already makes the colour CUSTOM,
    // and its name is then the lower-case hex form #ff0001.
    const struct {
        QColor color;
        const char* name;
        const char* type;
    } cases[] = {
        {QColor("#FF8721"), "ORANGE", "DEFAULT"},
        {QColor("#ff0000"), "RED", "DEFAULT"},
        {QColor(255, 0, 0, 40), "RED", "DEFAULT"},
        {QColor("#FFE610"), "YELLOW", "DEFAULT"},
        {QColor("#4eb260"), "GREEN", "DEFAULT"},
        {QColor(255, 0, 1), "#ff0001", "CUSTOM"},
        {QColor("#123456"), "#123456", "CUSTOM"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToStatisticsColorName(c.color), c.name) << c.color.name().toStdString();
        EXPECT_EQ(ToStatisticsColorType(c.color), c.type) << c.color.name().toStdString();
    }
}

TEST(MergeDocsParamsTest, ParsesTokensRegardlessOfCase) {
    // Empty tokens and the blanks around a token are skipped, so " Browse\t,,drag " gives just the
    // two bits. Spellings of one format share a bit: jpg and jpeg both set Jpg, tif and tiff both
    // set Tiff, and naming a format twice changes nothing. An empty string is valid and gives 0.
    const struct {
        const char* addingMethods;
        const char* formats;
        int methodBits;
        int formatBits;
    } cases[] = {
        {"", "", 0, 0},
        {",drag,browse", "", MergeDocsParams::Drag | MergeDocsParams::Browse, 0},
        {"DRAG", "", MergeDocsParams::Drag, 0},
        {" Browse\t,,drag ", "", MergeDocsParams::Drag | MergeDocsParams::Browse, 0},
        {"", ",pdf,jpeg,Tif", 0, MergeDocsParams::Pdf | MergeDocsParams::Jpg | MergeDocsParams::Tiff},
        {"", ",jpg,JPEG,png,bmp,tiff", 0,
         MergeDocsParams::Jpg | MergeDocsParams::Png | MergeDocsParams::Bmp | MergeDocsParams::Tiff},
    };
    for (const auto& c : cases) {
        const MergeDocsParams params(c.addingMethods, c.formats, false);
        EXPECT_EQ(params.addingMethods, c.methodBits) << c.addingMethods;
        EXPECT_EQ(params.formats, c.formatBits) << c.formats;
    }

    // Empty lists and no shuffling must turn every getter to NO; the object below names each token
    // once and must turn them all to YES. Together the two show that no getter returns a fixed
    // text.
    const MergeDocsParams none("", "", false);
    for (const std::string& flag : {none.Dragged(), none.Browsed(), none.HasPdf(), none.HasPng(), none.HasJpg(),
                                    none.HasBmp(), none.HasTiff(), none.Shuffled()}) {
        EXPECT_EQ(flag, "NO");
    }
    const MergeDocsParams all(",drag,browse", ",pdf,png,jpg,bmp,tif", true);
    for (const std::string& flag : {all.Dragged(), all.Browsed(), all.HasPdf(), all.HasPng(), all.HasJpg(),
                                    all.HasBmp(), all.HasTiff(), all.Shuffled()}) {
        EXPECT_EQ(flag, "YES");
    }
}

TEST(MergeDocsParamsTest, RejectsUnknownTokensAddingMethodsFirst) {
    const std::string prefix = "Zarvel::PDF::Statistics::MergeDocsParams::MergeDocsParams: ";
    // Only the comma separates tokens, so "drag;browse" is a single unknown one. A token must
    // match as a whole: "dragging" and "pdfs" are refused although they begin with known words.
    // One bad token is enough, as in ",pdf,gif". In the last row both lists are wrong and the
    // message is about adding methods, which fixes the order of the checks.
    const struct {
        const char* addingMethods;
        const char* formats;
        std::string message;
    } cases[] = {
        {"drag;browse", "", prefix + "invalid addingMethod argument"},
        {"dragging", "", prefix + "invalid addingMethod argument"},
        {"", ",pdf,gif", prefix + "invalid format argument"},
        {"", "pdfs", prefix + "invalid format argument"},
        {",drop", ",gif", prefix + "invalid addingMethod argument"},
    };
    for (const auto& c : cases) {
        try {
            // Only the constructor matters here, so the object is a temporary. If it does not
            // throw, the next line records the failure and the loop goes on to the next row.
            MergeDocsParams(c.addingMethods, c.formats, false);
            ADD_FAILURE() << "accepted " << c.addingMethods << " / " << c.formats;
        } catch (const std::invalid_argument& error) {
            // The expected message is a std::string, so the characters are compared and not the
            // pointers. An exception of another type is not caught here and fails the test.
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(StatisticsQmlTest, TheModuleGivesTheEnumerationsAndRefusesInstances) {
    // Has to run before the components below are loaded, since their import of Statistics 1.0 can
    // only be resolved once the module is registered.
    DeclareQML();
    // Meta types are looked up by their exact registered name, and the two names differ in form:
    // this one starts with Statistics::, the next does not.
    EXPECT_NE(QMetaType::type("Statistics::PrintParams::Source"), QMetaType::UnknownType);
    EXPECT_NE(QMetaType::type("TextBlockActions::Operation"), QMetaType::UnknownType);
    QQmlEngine engine;

    QQmlComponent values(&engine);
    // The enumerators are assigned to int properties, so the document loads only if QML can
    // resolve each name, and the numbers can then be read from C++.
    values.setData("import QtQml 2.0\nimport Statistics 1.0\n"
                   "QtObject { property int copy: TextBlockActions.Copy; "
                   "property int hotKey: SearchFile.HotKey; property int tabBar: NewTabOpen.TabBar }",
                   QUrl());
    // create() hands ownership to the caller and returns null when the document has errors. Being
    // declared after the engine, the object is destroyed before it.
    std::unique_ptr<QObject> object(values.create());
    ASSERT_TRUE(object) << values.errorString().toStdString();
    // Fixes the numbers that QML code sees. Reordering the enumerators in C++ would change them,
    // even if every text stayed the same.
    EXPECT_EQ(object->property("copy").toInt(), 2);
    EXPECT_EQ(object->property("hotKey").toInt(), 2);
    EXPECT_EQ(object->property("tabBar").toInt(), 2);

    // The type name is known to QML so that its enumerators can be used, but creating an object of
    // it must fail with the registered reason, which is looked for in the error string.
    QQmlComponent instance(&engine);
    instance.setData("import Statistics 1.0\nCopyText {}", QUrl());
    std::unique_ptr<QObject> refused(instance.create());
    EXPECT_FALSE(refused);
    EXPECT_TRUE(instance.errorString().contains("Enum for CopyText")) << instance.errorString().toStdString();
}

}  // namespace
