// The start page over recording stand-ins and small files models of the test's own.
#include <Foliandra/Model/FilesModel.h>
#include <QmlTestSupport/QmlTestKit.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QJSValue>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QStandardItemModel>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// The enumerations of windows and account services that are built elsewhere.
class TestApplicationWindowEnums : public QObject {
    Q_OBJECT
public:
    // The order matters: the numbers 0 to 3 are what ToolTilesMakeTheirCalls expects the tiles to
    // pass for openFile, edit, annotate and openFsp.
    enum OpeningMode { OpenReadMode, OpenEditMode, OpenAnnotationMode, OpenFSPPreviewMode };
    Q_ENUM(OpeningMode)
};

// Registered with QML as AccountGuiController in the fixture's constructor. Q_OBJECT and Q_ENUM
// make the names readable from QML, which is why the moc output is included at the end of the
// file.
class TestAccountGuiController : public QObject {
    Q_OBJECT
public:
    // SignUpAsksForTheRegistrationMode compares the recorded arguments with these numbers, 0 for
    // Registration and 1 for Login.
    enum DialogOpenMode { Registration, Login };
    Q_ENUM(DialogOpenMode)
};

namespace {

// The numbers start at Qt::UserRole + 1, clear of Qt's built-in roles, and run on from 257 for
// Preview to 265 for State. MakeFiles gives each its QML name, so a role added here needs an entry
// there as well.
enum Role { Preview = 257, Id, Name, Url, Path, Size, Date, Selected, State };
// Written as a plain int into the settings' `mode` and read back from the sidebar's
// `filesModeState`, so the numbers must agree with the QML side.
enum Mode { Recent = 0, Cloud = 1 };
enum View { List = 0, Grid = 1 };
// Absent differs from LoggedOut: with Absent the page gets no account or cloud names whatever,
// with LoggedOut it gets them and finds `isLoggedIn` false.
enum Account { Absent, LoggedOut, LoggedIn };
// The value of the State role at which a row reports `isDisabled` and refuses selection, opening
// and the context menu.
constexpr int kSyncing = 3;

// One row of a files model in the making. MakeFiles copies it into roles, so it may go once the
// model is built.
struct File {
    // The defaults let a brace list stop after the path. In the initialisers the name inside the
    // parentheses is the parameter, the one outside is the member.
    File(QString name, QString path, QString id = {}, int state = 0, QVariantMap previews = {})
        : name(std::move(name)), path(std::move(path)), id(std::move(id)), state(state), previews(std::move(previews)) {}
    QString name;
    QString path;  // empty for a cloud document without a local copy
    // When empty, MakeFiles uses the path as the Id role.
    QString id;
    // In cloud mode the context menu offers sync for 0, download for 1 and upload for 2; kSyncing
    // disables the row.
    int state;
    // Image addresses by size: the tests fill "Small" for the list and "Large" for the information
    // sidebar, which falls back to a placeholder without it.
    QVariantMap previews;
};

// Builds a one-column model with a row per file, in the order given; an empty vector gives an
// empty model. The caller owns the model and must keep it alive as long as a page shows it.
std::unique_ptr<QStandardItemModel> MakeFiles(const std::vector<File>& files) {
    auto model = std::make_unique<QStandardItemModel>();
    // QML delegates reach the data by these names, so without this step the rows would exist but
    // their custom roles could not be read by name.
    model->setItemRoleNames({{Preview, "Preview"}, {Id, "Id"}, {Name, "Name"}, {Url, "Url"}, {Path, "Path"},
                             {Size, "Size"}, {Date, "Date"}, {Selected, "Selected"}, {State, "State"}});
    for (const File& file : files) {
        auto* item = new QStandardItem;
        item->setData(file.previews, Preview);
        // A local file is known by its path and a cloud document by its own id: file1 gets
        // "/docs/file1.pdf", the pathless row of the removal test gets "cloud-7".
        item->setData(file.id.isEmpty() ? file.path : file.id, Id);
        item->setData(file.name, Name);
        item->setData(file.path.isEmpty() ? QUrl() : QUrl::fromLocalFile(file.path), Url);
        item->setData(file.path, Path);
        // Size and date are the same text in each row, so a difference between rows in the column
        // tests cannot come from them.
        item->setData("1.5 KB", Size);
        item->setData("15.12.2026, 08:00", Date);
        item->setData(false, Selected);
        item->setData(file.state, State);
        // The model takes ownership of the item, hence the plain `new` above.
        model->appendRow(item);
    }
    return model;
}

// Names count from 0, so in an unsorted, unfiltered list the number in the name is the row:
// NumberedFiles(3) gives file0.pdf to file2.pdf.
std::vector<File> NumberedFiles(int count) {
    std::vector<File> files;
    for (int i = 0; i < count; ++i) {
        files.push_back({QString("file%1.pdf").arg(i), QString("/docs/file%1.pdf").arg(i)});
    }
    return files;
}

// Makes the folder with its missing parents; one that is already there is no error. The result of
// mkpath is not looked at, so a folder that cannot be made shows up as a failed save in Grab.
QString ReviewFolder() {
    QDir().mkpath(FOLIANDRA_REVIEW_FOLDER);
    return FOLIANDRA_REVIEW_FOLDER;
}

// GoogleTest makes a new fixture for each test, so engine, recorded calls, settings and models
// start fresh. A test may replace `recent`, then calls Load, which builds the page and points
// `root` and `window` at it; the helpers below work on that page, so they need a successful Load
// first.
class StartPageTest : public ::testing::Test {
protected:
    StartPageTest() {
        // QML type registration holds for the whole process while the fixture is made once per
        // test, so a static initialised by a lambda does it at the first test and skips it
        // afterwards.
        static const bool registered = [] {
            Zarvel::Test::RegisterProductQmlTypes();
            Zarvel::PDF::FilesModel registersItsRoles(nullptr);
            // Uncreatable types give QML their enumeration values but cannot be instantiated
            // there. The QML name leaves out the "Test" prefix, so that name is the one QML code
            // has to use.
            qmlRegisterUncreatableType<TestApplicationWindowEnums>("com.zarvel.qmlitems", 1, 0,
                                                                   "ApplicationWindowEnums", "enumerations");
            qmlRegisterUncreatableType<TestAccountGuiController>("com.zarvel.qmlaccount", 1, 0,
                                                                 "AccountGuiController", "enumerations");
            return true;
        }();
        (void)registered;
        // Fatal assertions cannot be used in a constructor, so a failed load is recorded with the
        // component's error text and construction goes on. `create` hands the object to the
        // caller, which `standIns` then owns.
        QQmlComponent component(&engine, QUrl("qrc:/startPageTests/StartPageStandIns.qml"));
        standIns.reset(component.create());
        EXPECT_NE(standIns, nullptr) << component.errorString().toStdString();
    }

    // Gives null when the root object has no such property; Calls and ClearCalls use the result
    // without a check, so a name must match one in the QML file.
    QObject* StandIn(const char* name) const { return standIns->property(name).value<QObject*>(); }
    // The record is a JavaScript array, hence the way through QJSValue. Each entry is itself a
    // list with the method's name first and its arguments after it, such as
    // ["trackOpenMergeWindow", "START_PAGE"].
    QVariantList Calls(const char* name) const {
        return StandIn(name)->property("calls").value<QJSValue>().toVariant().toList();
    }
    void ClearCalls(const char* name) { StandIn(name)->setProperty("calls", QVariantList()); }

    // A page in a wrapper that stands for the tab content: it gives the page its
    // `rootLayout` with the `startPageOpened` and `startPageReturned` signals. A negative mode or view keeps the
    // start-page settings as the earlier pages left them.
    QQuickItem* Load(Account account = LoggedIn, int mode = Recent, int view = List) {
        // The settings are written before the page is created, so it starts in the wanted mode and
        // view instead of switching to them later.
        QObject* settings = StandIn("startPageSettings");
        if (mode >= 0) {
            settings->setProperty("mode", mode);
        }
        if (view >= 0) {
            settings->setProperty("view", view);
        }
        // Set for Absent too, as false: the object still exists then and is merely not handed to
        // the page.
        StandIn("accountGuiController")->setProperty("isLoggedIn", account == LoggedIn);
        // The names the QML text may use, given to the engine together with the wrapper. The
        // objects stay owned by the fixture.
        QVariantMap names;
        for (const char* name : {"applicationWindow", "windowsController", "modelController", "statisticsController",
                                 "settingsController", "guiController", "fileUtils", "tabPageState"}) {
            names.insert(name, standIns->property(name));
        }
        // The variant must hold a QObject* for QML to see an object. The page gets a bare pointer,
        // so `recent` has to be replaced before Load and not while a page still shows the old
        // model.
        names.insert("recentFilesModel", QVariant::fromValue<QObject*>(recent.get()));
        // For Absent the three names are left out rather than set to null, which tests that the
        // page copes with names that do not exist.
        if (account != Absent) {
            names.insert("accountGuiController", standIns->property("accountGuiController"));
            names.insert("cloudFilesController", standIns->property("cloudFilesController"));
            names.insert("cloudFilesModel", QVariant::fromValue<QObject*>(cloud.get()));
        }
        // The id `rootLayout` and the two signals are what the page finds around it, and the tests
        // emit the signals on this wrapper, which is what `root` points to.
        const QByteArray wrapper = R"(
import QtQuick 2.12
import "qrc:/startPage"
Item {
    id: rootLayout
    width: 1200; height: 800
    signal startPageOpened()
    signal startPageReturned()
    property alias page: page
    StartPage { id: page; anchors.fill: parent }
})";
        // Added to the earlier pages, not put in their place, so two pages can live side by side;
        // a test that wants the old one gone calls pages.clear() before Load.
        pages.emplace_back(qobject_cast<QQuickItem*>(
            engine.createFromText(wrapper, names, QUrl("qrc:/startPageTests/Wrapper.qml"))));
        root = pages.back().get();
        EXPECT_NE(root, nullptr);
        // When the wrapper does not load there is nothing to show, and the caller gets null to
        // assert on.
        if (root) {
            // The assignment drops the previous window, but its page stays alive in `pages`. From
            // here on mouse events go to the new page.
            window = Zarvel::Test::ShowInWindow(root, {1200, 800});
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        return root;
    }

    // Looks for the object name among the QObject descendants of the current page and gives null
    // when there is none. After pages.clear() `root` is dangling, so this must wait for the next
    // Load.
    QQuickItem* Find(const char* name) const { return root->findChild<QQuickItem*>(name); }
    QQuickItem* Area() const { return Find("recentFilesArea"); }
    // A property that does not exist also reads as 0, so a misspelt name can pass for an expected
    // zero.
    int AreaInt(const char* property) const { return Area()->property(property).toInt(); }

    // Every item shown under the page, delegates of views included.
    std::vector<QQuickItem*> Items() const {
        // Walks the tree of visual children instead of QObject children, because the delegates a
        // view makes need not be QObject descendants of the page.
        std::vector<QQuickItem*> found;
        // Used as a stack, so the items come out depth first with later siblings before earlier
        // ones; callers that need screen order must sort, as Delegates does.
        std::vector<QQuickItem*> pending = {root};
        while (!pending.empty()) {
            QQuickItem* item = pending.back();
            pending.pop_back();
            // A hidden item is skipped with its whole subtree, since its children are not visible
            // either.
            if (item->isVisible()) {
                found.push_back(item);
                // Kept in a variable so that begin and end belong to the same list; two calls of
                // childItems() would return two separate lists.
                const auto children = item->childItems();
                pending.insert(pending.end(), children.begin(), children.end());
            }
        }
        return found;
    }
    // The rows or cards shown, top to bottom and left to right.
    std::vector<QQuickItem*> Delegates() const {
        // Takes the delegates from the screen anew at each call. Pointers kept from an earlier
        // call go stale when the view makes its rows again.
        std::vector<QQuickItem*> found;
        for (QQuickItem* item : Items()) {
            // This property serves as the mark of a row or card: isValid asks whether it exists,
            // so a delegate whose value is false counts too.
            if (item->property("opensOnlyItself").isValid()) {
                found.push_back(item);
            }
        }
        // Sorted by scene position, y before x: cards at (0, 0), (200, 0) and (0, 200) come out in
        // that order. For a list the y alone decides.
        std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
            const QPointF pa = a->mapToScene({0, 0}), pb = b->mapToScene({0, 0});
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        return found;
    }
    // `at` is in the item's own coordinates and is mapped to the window here. Targets smaller than
    // the default point pass their own, as the check box does with {9, 9}.
    void Click(QQuickItem* item, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton,
               QPointF at = {20, 20}) {
        QTest::mouseClick(window.get(), button, modifiers, item->mapToScene(at).toPoint());
    }
    // The numbers are places on the screen, not rows of the model; the two agree while no search
    // hides rows and no sort moves them.
    std::vector<int> SelectedRows() const {
        std::vector<int> rows;
        const auto delegates = Delegates();
        for (size_t i = 0; i < delegates.size(); ++i) {
            if (delegates[i]->property("documentSelected").toBool()) {
                rows.push_back(int(i));
            }
        }
        return rows;
    }
    // Works for signals as well as methods without arguments, which is how the tests emit a signal
    // on an item. A failed assertion leaves this helper alone, so the calling test goes on with
    // the failure recorded.
    void Invoke(QObject* object, const char* method) { ASSERT_TRUE(QMetaObject::invokeMethod(object, method)); }
    // The window's own grab draws nothing offscreen; an item grab does.
    static void Grab(QQuickItem* item, const QString& name) {
        // The grab is asynchronous: the result object exists at once, but its image is filled when
        // `ready` is emitted. The item must be in a shown window, otherwise the pointer is null.
        const QSharedPointer<QQuickItemGrabResult> shot = item->grabToImage();
        ASSERT_NE(shot, nullptr);
        bool ready = false;
        QObject::connect(shot.data(), &QQuickItemGrabResult::ready, [&ready] { ready = true; });
        // Runs the event loop so that the frame can be rendered; saving before this would store an
        // empty image.
        ASSERT_TRUE(QTest::qWaitFor([&ready] { return ready; }));
        EXPECT_TRUE(shot->image().save(ReviewFolder() + "/" + name)) << name.toStdString();
    }

    Zarvel::Test::QmlMessageGuard messages;
    Zarvel::Test::QmlTestEngine engine;
    std::unique_ptr<QObject> standIns;
    // Tests that do not set their own list get file0.pdf to file2.pdf.
    std::unique_ptr<QStandardItemModel> recent = MakeFiles(NumberedFiles(3));
    // One document without a local copy and one with a path and state 2. Tests in cloud mode rely
    // on there being two rows.
    std::unique_ptr<QStandardItemModel> cloud =
        MakeFiles({{"cloud.pdf", "", "cloud-1", 0}, {"upload.pdf", "/docs/upload.pdf", "cloud-2", 2}});
    // Owns each page made since the last clear, the current one included.
    std::vector<std::unique_ptr<QQuickItem>> pages;
    // Not owning: points at the wrapper of the page the helpers look at, usually the last one
    // loaded.
    QQuickItem* root = nullptr;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(StartPageTest, LoadsInEveryModeViewAndAccountStateWithoutWarnings) {
    // The first name would be shown as a bold x if a text item took it for markup.
    recent = MakeFiles({{"<b>x</b>", "/docs/<b>x</b>.pdf"}, {"plain.pdf", "/docs/plain.pdf"}});
    for (const Account account : {Absent, LoggedOut, LoggedIn}) {
        for (const int mode : {Recent, Cloud}) {
            for (const int view : {List, Grid}) {
                SCOPED_TRACE(testing::Message() << "account " << account << ", mode " << mode << ", view " << view);
                ASSERT_NE(Load(account, mode, view), nullptr);
                // Previews load asynchronously; a missing picture warns once it is done.
                EXPECT_TRUE(QTest::qWaitFor([this] {
                    // Collected again at each poll, since the view may still be making delegates
                    // with pictures of their own.
                    const auto items = Items();
                    return std::none_of(items.begin(), items.end(), [](QQuickItem* item) {
                        return item->inherits("QQuickImage") && item->property("status").toInt() == 2;  // Loading
                    });
                }));
                // The cloud list gives way to the login hint for LoggedOut alone; with Absent the
                // list stays but has no model to fill it.
                const bool listsShown = mode == Recent || account != LoggedOut;
                EXPECT_EQ(Find("recentFilesView")->isVisible(), listsShown);
                EXPECT_EQ(Find("accountAvatarItem")->isVisible(), account != Absent);
                // Both models have 2 rows. Cloud with Absent gives 0 for want of a model; Cloud
                // with LoggedOut gives 2 here, but the check below turns that into 0 because the
                // list is hidden.
                const int expectedRows = mode == Recent ? 2 : account == Absent ? 0 : 2;
                EXPECT_EQ(int(Delegates().size()), listsShown ? expectedRows : 0);
                if (mode == Recent) {
                    // Names from files are shown as they are, never as markup.
                    EXPECT_EQ(Delegates().front()->property("filename").toString(), "<b>x</b>");
                    // It is enough that one visible text item shows the raw name as plain text;
                    // items without a `text` property read as an empty string and do not match.
                    bool literal = false;
                    for (QQuickItem* text : Items()) {
                        literal |= text->property("text").toString() == "<b>x</b>" &&
                                   text->property("textFormat").toInt() == 0;  // PlainText
                    }
                    EXPECT_TRUE(literal);
                }
                if (account == LoggedOut && mode == Cloud) {
                    ASSERT_NE(Find("cloudLoginHint"), nullptr);
                }
                // Destroys the page before the next is made. As this also happens after the last
                // round, the message check below covers warnings given while pages are torn down.
                pages.clear();
            }
        }
    }
    EXPECT_TRUE(messages.unexpected().isEmpty()) << messages.unexpected().join("\n").toStdString();
}

TEST_F(StartPageTest, TheSearchMarksTheFirstMatchInANameIgnoringCase) {
    // The address puts the snippet in the folder of the components, so StartPageFileName is found
    // as a neighbour without an import.
    std::unique_ptr<QObject> name(engine.createFromText("import QtQuick 2.12\nStartPageFileName { width: 100; height: 20; fullText: 'Alphabet'; searchText: 'alp' }\n", {}, QUrl("qrc:/components/NameTest.qml")));
    ASSERT_NE(name, nullptr);
    // The marked text keeps the case of the name, not of the search: "ALP" marks "Alp" in
    // "Alphabet".
    name->setProperty("searchText", "ALP");
    EXPECT_EQ(name->property("selectedText").toString(), "Alp");
}

// A name longer than its lines ends in one "…" and fills no more lines than it has; the search
// marks what is shown.
TEST_F(StartPageTest, LongNamesEndInAnEllipsisWithinTheirLines) {
    // With no space to break at, the component has to cut or wrap inside the word. "elision"
    // starts after 39 characters, so it is visible only if at least 46 are shown before the
    // ellipsis.
    const QString longName = "a_long_name_without_any_spaces_to_test_elision_of_names.pdf";
    const struct {
        int lines;
        QString name;
        bool cut;
    } cases[] = {{1, "short.pdf", false}, {1, longName, true}, {2, "short.pdf", false}, {2, longName, true},
                 {1, "Quarterly report for the board of directors.pdf", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.name.toStdString());
        // Created with no name, which is set afterwards, so the shortened text has to follow a
        // change of `fullText` and not just the initial value.
        std::unique_ptr<QQuickItem> name(qobject_cast<QQuickItem*>(engine.createFromText(
            QString("import QtQuick 2.12\nStartPageFileName { width: 108; height: 32; font.pixelSize: 13; lines: %1 }\n")
                .arg(c.lines)
                .toUtf8(),
            {}, QUrl("qrc:/components/NameTest.qml"))));
        ASSERT_NE(name, nullptr);
        name->setProperty("fullText", c.name);
        const QString shown = name->property("shownText").toString();
        QQuickItem* text = nullptr;
        // The inner text item has no name to look for, so it is found by its class among the
        // visual children.
        for (QQuickItem* child : name->childItems())
            if (child->inherits("QQuickTextEdit"))
                text = child;
        ASSERT_NE(text, nullptr);
        // Ties the measured item to `shownText`; without this the line count and width below could
        // belong to some other string.
        EXPECT_EQ(text->property("text").toString(), shown);
        EXPECT_LE(text->property("lineCount").toInt(), c.lines);
        EXPECT_LE(text->property("contentWidth").toReal(), 108);
        if (c.cut) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_EQ(shown.count(QChar(0x2026)), 1);
            // chopped(1) takes off the ellipsis, and what is left must be an unchanged beginning
            // of the name: "abc…" is right for "abcdef", "ab…f" would not be.
            EXPECT_TRUE(c.name.startsWith(shown.chopped(1)));
        } else {
            EXPECT_EQ(shown, c.name);
        }
        // The search runs on the shortened text. If the cut removed "elision", nothing may be
        // marked, although the full name contains it.
        name->setProperty("searchText", "ELISION");
        EXPECT_EQ(name->property("selectedText").toString(), shown.contains("elision") ? "elision" : "");
    }
}

TEST_F(StartPageTest, ListAndGridGrabsForReview) {
    // One row without a preview, one with a small picture and one that is syncing, so the pictures
    // show the three looks together.
    recent = MakeFiles({{"Quarterly report.pdf", "/docs/Quarterly report.pdf"},
                        {"Contract.pdf", "/docs/Contract.pdf", "", 0, {{"Small", "qrc:/res/searchIcon.png"}}},
                        {"Syncing.pdf", "/docs/Syncing.pdf", "", kSyncing}});
    Load(LoggedIn, Recent, List);
    Click(Delegates()[1]);
    // The sidebar slides open, so the grab waits for its full width; an earlier one would catch it
    // halfway.
    QTRY_COMPARE(Find("filesInfoSidebar")->width(), 240.0);
    Grab(root, "start_page_list.png");
    pages.clear();
    Load(LoggedIn, Recent, Grid);
    Grab(root, "start_page_grid.png");
    EXPECT_EQ(int(Delegates().size()), 3);
    pages.clear();
    Load(LoggedOut, Cloud, List);
    Grab(root, "start_page_cloud_logged_out.png");
}

TEST_F(StartPageTest, SearchCountsTheShownRowsAndSelectAllFollowsThem) {
    recent = MakeFiles({{"alpha.pdf", "/docs/alpha.pdf"}, {"beta.pdf", "/docs/beta.pdf"},
                        {"Alphabet.pdf", "/docs/Alphabet.pdf"}});
    Load();
    QQuickItem* title = Find("recentFilesTitle");
    EXPECT_EQ(title->property("text").toString(), "Recent files");
    // "ALP" matches alpha.pdf and Alphabet.pdf in any case and hides beta.pdf, hence "Found: 2".
    Find("searchField")->setProperty("text", "ALP");
    EXPECT_EQ(title->property("text").toString(), "Found: 2");
    ASSERT_EQ(Delegates().size(), 2u);

    // One of the two shown rows is selected, so the box is half ticked; the Ctrl click below adds
    // the other without dropping the first.
    Click(Delegates()[0]);
    EXPECT_EQ(AreaInt("selectAllState"), Qt::PartiallyChecked);
    Click(Delegates()[1], Qt::ControlModifier);
    EXPECT_EQ(AreaInt("selectAllState"), Qt::Checked) << "every shown row is selected; the hidden one is not";
    EXPECT_EQ(AreaInt("selectedFilesCount"), 2);

    // From fully ticked the first click clears the selection. The second selects again, and must
    // give 2 and not 3, since the hidden row is left out.
    Click(Find("selectAllCheckBox"), {}, Qt::LeftButton, {9, 9});
    EXPECT_EQ(AreaInt("selectedFilesCount"), 0);
    Click(Find("selectAllCheckBox"), {}, Qt::LeftButton, {9, 9});
    EXPECT_EQ(AreaInt("selectedFilesCount"), 2);
}

TEST_F(StartPageTest, ShiftClickFlipsTheRangeFromTheLastClickedRow) {
    recent = MakeFiles(NumberedFiles(7));
    Load();
    auto rows = Delegates();
    ASSERT_EQ(rows.size(), 7u);
    Click(rows[2]);
    // Row 2 was selected by the click before and is where the range starts; rows 3 to 5 are
    // flipped on while row 2 keeps its state. The clicked row 5 then becomes the last selected
    // one.
    Click(rows[5], Qt::ShiftModifier);
    EXPECT_EQ(SelectedRows(), std::vector<int>({2, 3, 4, 5}));
    EXPECT_EQ(AreaInt("lastSelectedDocumentIndex"), 5);
    // Ctrl flips just the clicked row, here off; the plain click on row 0 further down replaces
    // the whole selection.
    Click(rows[3], Qt::ControlModifier);
    EXPECT_EQ(SelectedRows(), std::vector<int>({2, 4, 5}));
    Click(rows[0]);
    EXPECT_EQ(SelectedRows(), std::vector<int>({0}));
}

TEST_F(StartPageTest, RemovalSendsTheSelectionAndTheRowWithTheIdForAPathlessRow) {
    recent = MakeFiles({{"a.pdf", "/docs/a.pdf"}, {"b.pdf", "/docs/b.pdf"}, {"cloud.pdf", "", "cloud-7"}});
    Load();
    auto rows = Delegates();
    Click(rows[0]);
    Click(rows[1], Qt::ControlModifier);
    // Row 2 is not selected, yet its request must send the selected rows followed by itself.
    // Having no path, it is named by its id, "cloud-7".
    Invoke(rows[2], "removeFromRecentRequested");
    const QVariantList calls = Calls("guiController");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].toList()[1].toStringList(), QStringList({"/docs/a.pdf", "/docs/b.pdf", "cloud-7"}));

    // Empties the record so that index 0 below is the call made by the sidebar.
    ClearCalls("guiController");
    Click(rows[2]);
    Invoke(Find("filesInfoSidebar"), "removeRecentFile");
    EXPECT_EQ(Calls("guiController")[0].toList()[1].toStringList(), QStringList({"cloud-7"}));
}

TEST_F(StartPageTest, TheContextMenuOfARowActsOnThatRow) {
    Load();
    QQuickItem* row = Delegates().at(1);
    Click(row, {}, Qt::RightButton);
    QObject* loader = row->findChild<QObject*>("contextMenuLoader");
    // The menu is made on demand: the loader's `item` is null until the right click has caused it
    // to load.
    ASSERT_TRUE(QTest::qWaitFor([loader] { return loader->property("item").value<QObject*>() != nullptr; }));
    QObject* menu = loader->property("item").value<QObject*>();
    Invoke(menu, "removeRecentFile");
    Invoke(menu, "showFileInFolder");
    // `value` gives an empty default when a call is missing, so a failure shows as a mismatch
    // instead of an access past the end of the list.
    EXPECT_EQ(Calls("guiController").value(0).toList().value(1).toStringList(), QStringList({"/docs/file1.pdf"}));
    EXPECT_EQ(Calls("fileUtils").value(0).toList().value(1).toUrl(), QUrl("file:///docs/file1.pdf"));
    // Opening passes file addresses, whereas the removal above passed the bare path.
    Invoke(menu, "openFile");
    EXPECT_EQ(Calls("modelController").value(0).toList().value(1).toStringList(), QStringList({"file:///docs/file1.pdf"}));
}

TEST_F(StartPageTest, ASyncingRowCannotBeSelectedOpenedOrGivenAMenu) {
    recent = MakeFiles({{"busy.pdf", "/docs/busy.pdf", "", kSyncing}});
    Load();
    QQuickItem* row = Delegates().at(0);
    EXPECT_TRUE(row->property("isDisabled").toBool());
    // Tries the three ways in, click, double click and right click; none may select, open or load
    // a menu.
    Click(row);
    QTest::mouseDClick(window.get(), Qt::LeftButton, {}, row->mapToScene({20, 20}).toPoint());
    Click(row, {}, Qt::RightButton);
    EXPECT_EQ(AreaInt("selectedFilesCount"), 0);
    EXPECT_TRUE(Calls("modelController").isEmpty());
    EXPECT_FALSE(row->findChild<QObject*>("contextMenuLoader")->property("active").toBool());

    // Emits the controller's signal as a running upload would. The row has to recognise itself by
    // the path and take over the value 40.
    QMetaObject::invokeMethod(StandIn("cloudFilesController"), "uploadProgressValueUpdated",
                              Q_ARG(QString, "/docs/busy.pdf"), Q_ARG(qreal, 40));
    EXPECT_EQ(row->property("syncingProgressValue").toReal(), 40);

    // Its state badge stops the transfer.
    auto* badge = row->findChild<QQuickItem*>("docStateButton");
    ASSERT_NE(badge, nullptr);
    Click(badge, {}, Qt::LeftButton, {16, 16});
    const QVariantList calls = Calls("cloudFilesController");
    // The record was not cleared since the page was loaded, so this also shows that loading and
    // the blocked clicks made no call to this controller.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].toList().value(0).toString(), "cancelDownloads");
    // The file has no id of its own, so the id sent to stop the transfer is its path,
    // "/docs/busy.pdf".
    EXPECT_EQ(calls[0].toList().value(1).toStringList(), QStringList{row->property("fileId").toString()});
}

TEST_F(StartPageTest, OpeningSendsTheSelectionWithTheRowAndTheGridCardOnlyItself) {
    Load();
    auto rows = Delegates();
    Click(rows[0]);
    // Row 1 asks to open while row 0 is selected: both are sent, the selected one first.
    Invoke(rows[1], "openDocumentsRequested");
    QVariantList calls = Calls("modelController");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].toList()[1].toStringList(),
              QStringList({"file:///docs/file0.pdf", "file:///docs/file1.pdf"}));
    EXPECT_EQ(calls[0].toList()[2].toString(), "BROWSE");
    EXPECT_EQ(AreaInt("selectedFilesCount"), 0) << "opening clears the selection";

    pages.clear();
    ClearCalls("modelController");
    Load(LoggedIn, Recent, Grid);
    rows = Delegates();
    Click(rows[0]);
    // Card 0 is selected at this point, but the double click on card 2 must send file2.pdf alone,
    // unlike the list above.
    QTest::mouseDClick(window.get(), Qt::LeftButton, {}, rows[2]->mapToScene({90, 100}).toPoint());
    calls = Calls("modelController");
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.last().toList()[1].toStringList(), QStringList({"file:///docs/file2.pdf"}));
}

TEST_F(StartPageTest, SignUpAsksForTheRegistrationMode) {
    Load(LoggedOut, Cloud);
    QQuickItem* hint = Find("cloudLoginHint");
    ASSERT_NE(hint, nullptr);
    // The signal is emitted with the link's target directly, so the test does not depend on where
    // the link lies in the text.
    QMetaObject::invokeMethod(hint, "linkActivated", Q_ARG(QString, "signup"));
    QMetaObject::invokeMethod(hint, "linkActivated", Q_ARG(QString, "login"));
    QVariantList calls;
    // The controller may record other calls as well, such as the storage limit check seen when
    // switching to the cloud, so just the login dialog calls are counted.
    for (const QVariant& call : Calls("accountGuiController")) {
        if (call.toList()[0] == "showAccountLoginDialog") {
            calls.append(call);
        }
    }
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].toList()[1].toInt(), TestAccountGuiController::Registration);
    EXPECT_EQ(calls[1].toList()[1].toInt(), TestAccountGuiController::Login);
}

TEST_F(StartPageTest, TheContextMenuFollowsTheModeAndTheState) {
    // Builds a new menu for each pair of mode and state and returns its visible entries as
    // "name:text", so nothing carries over from the pair before.
    const auto entries = [&](int mode, int state) {
        std::unique_ptr<QObject> menu(engine.create(QUrl("qrc:/components/StartPageContextMenu.qml"),
                                                    {{"filesModeState", mode}}));
        EXPECT_NE(menu, nullptr);
        menu->setProperty("filesModeState", mode);
        menu->setProperty("documentState", state);
        QStringList shown;
        for (QObject* item : menu->findChildren<QObject*>()) {
            // Unnamed children are inner parts of the menu and not entries the test knows, so they
            // are passed over.
            if (item->property("visible").toBool() && !item->objectName().isEmpty()) {
                shown.append(item->objectName().remove("StartPageContextMenuItem") + ":" +
                             item->property("text").toString());
            }
        }
        // Sorted to make the comparison independent of the order in which the children are found;
        // the order of entries in the menu is therefore not tested.
        shown.sort();
        return shown;
    };
    EXPECT_EQ(entries(Recent, 0),
              QStringList({"open:Open File", "remove:Remove from recent", "showInFolder:Open file in folder", "sync:Sync"}));
    EXPECT_EQ(entries(Cloud, 0), QStringList({"open:Open File", "remove:Remove from cloud", "sync:Sync"}));
    EXPECT_EQ(entries(Cloud, 1), QStringList({"download:Download", "open:Open File", "remove:Remove from cloud"}));
    EXPECT_EQ(entries(Cloud, 2), QStringList({"open:Open File", "remove:Remove from cloud", "upload:Upload"}));
}

TEST_F(StartPageTest, ToolTilesMakeTheirCalls) {
    Load();
    QQuickItem* sidebar = Find("featureSidebar");
    // Empties the four records before emitting the signal, so what `call` reads afterwards belongs
    // to this tile.
    const auto tile = [&](const char* signal) {
        for (const char* name : {"applicationWindow", "windowsController", "modelController", "statisticsController"}) {
            ClearCalls(name);
        }
        Invoke(sidebar, signal);
    };
    // Gives the latest call, or an empty list if there was none, which then fails the comparison
    // with the expected call.
    const auto call = [&](const char* standIn) {
        const QVariantList calls = Calls(standIn);
        return calls.isEmpty() ? QVariantList() : calls.last().toList();
    };
    const QStringList two = {"file:///docs/file0.pdf", "file:///docs/file1.pdf"};
    // The first click is a plain one and resets the selection, so this gives rows 0 and 1 whatever
    // was selected before.
    const auto selectTwo = [&] {
        Click(Delegates()[0]);
        Click(Delegates()[1], Qt::ControlModifier);
    };

    const struct {
        const char* signal;
        int mode;
    } modes[] = {{"openFile", 0}, {"edit", 1}, {"annotate", 2}, {"openFsp", 3}};
    for (const auto& m : modes) {
        tile(m.signal);
        // With nothing selected the call has three parts: name, mode and source. With files
        // selected their addresses come in before the mode, which makes four.
        EXPECT_EQ(call("applicationWindow"), QVariantList({"openDocumentWithMode", m.mode, "BROWSE"})) << m.signal;
        selectTwo();
        tile(m.signal);
        const QVariantList withFiles = call("applicationWindow");
        ASSERT_EQ(withFiles.size(), 4) << m.signal;
        EXPECT_EQ(withFiles[1].toStringList(), two);
        EXPECT_EQ(withFiles[2].toInt(), m.mode);
        // Clears the selection so that the next tile's first call is again one without files.
        Area()->property("sortedRecentFilesModel").value<QObject*>()->metaObject()->invokeMethod(
            Area()->property("sortedRecentFilesModel").value<QObject*>(), "unselectAll");
    }

    tile("merge");
    EXPECT_EQ(call("statisticsController"), QVariantList({"trackOpenMergeWindow", "START_PAGE"}));
    EXPECT_EQ(call("windowsController"), QVariantList({"showMergeWindowRequested"}));
    // With files selected the tracking stays the same, but another method of the windows
    // controller is called, one that takes the addresses; the selection is dropped once they are
    // handed over.
    selectTwo();
    tile("merge");
    EXPECT_EQ(call("statisticsController"), QVariantList({"trackOpenMergeWindow", "START_PAGE"}));
    EXPECT_EQ(call("windowsController")[0].toString(), "showMergeWindowAndAppendFilesRequested");
    EXPECT_EQ(call("windowsController")[1].toStringList(), two);
    EXPECT_EQ(AreaInt("selectedFilesCount"), 0);

    tile("convert");
    EXPECT_EQ(call("windowsController"), QVariantList({"showConvertWindowRequested"}));
    selectTwo();
    tile("convert");
    EXPECT_EQ(call("windowsController")[0].toString(), "showConvertWindowAndAppendFilesRequested");
    EXPECT_EQ(AreaInt("selectedFilesCount"), 0);

    // A new document takes no files, so the selection is not passed on, but it is cleared all the
    // same.
    selectTwo();
    tile("createDocument");
    EXPECT_EQ(call("statisticsController"), QVariantList({"trackCreateNewFile", 0}));
    EXPECT_EQ(call("modelController"), QVariantList({"createNewDocument"}));
    EXPECT_EQ(AreaInt("selectedFilesCount"), 0);
}

// Convert and Merge are tiles like the others: a click reaches the windows controller.
TEST_F(StartPageTest, ConvertAndMergeTilesAreOnAndClickThrough) {
    Load();
    for (const char* tile : {"featureSidebarConvertButton", "featureSidebarMergeButton"}) {
        ClearCalls("windowsController");
        QQuickItem* button = Find(tile);
        ASSERT_NE(button, nullptr) << tile;
        EXPECT_TRUE(button->isEnabled()) << tile;
        // A real click on the button, where the test above emits the sidebar's signals; this
        // covers the way from the mouse to the signal.
        Click(button);
        EXPECT_EQ(Calls("windowsController").size(), 1) << tile;
    }
}

TEST_F(StartPageTest, TheInformationSidebarGoesThroughItsStates) {
    // The first file has a large preview and the second none, so one test sees both the picture
    // and the placeholder.
    recent = MakeFiles({{"one.pdf", "/docs/one.pdf", "", 0, {{"Large", "qrc:/res/searchIcon.png"}}},
                        {"two.pdf", "/docs/two.pdf"}});
    Load();
    QQuickItem* sidebar = Find("filesInfoSidebar");
    EXPECT_EQ(sidebar->width(), 0.0);
    Click(Delegates()[0]);
    // State and content change at once while the width is animated, so the width alone is waited
    // for.
    EXPECT_EQ(sidebar->state(), "onlyOneSelected");
    EXPECT_EQ(sidebar->property("filename").toString(), "one.pdf");
    EXPECT_EQ(sidebar->property("previewSource").toString(), "qrc:/res/searchIcon.png");
    QTRY_COMPARE(sidebar->width(), 240.0);

    Click(Delegates()[1], Qt::ControlModifier);
    EXPECT_EQ(sidebar->state(), "moreThanOneSelected");
    EXPECT_EQ(sidebar->property("filename").toString(), "");
    // Takes the first file out of the selection, which leaves two.pdf as the single one.
    Click(Delegates()[0], Qt::ControlModifier);
    EXPECT_EQ(sidebar->state(), "onlyOneSelected");
    EXPECT_EQ(sidebar->property("previewSource").toString(), "qrc:/Preview/previewCloudFile.png")
        << "no large preview: the placeholder";

    // Now nothing is selected. The sidebar keeps showing two.pdf while it slides out and empties
    // its content when the width reaches 0.
    Click(Delegates()[1], Qt::ControlModifier);
    EXPECT_EQ(sidebar->state(), "onlyOneSelectedHide");
    EXPECT_EQ(sidebar->property("filename").toString(), "two.pdf") << "slides out with its last content";
    QTRY_COMPARE(sidebar->width(), 0.0);
    EXPECT_EQ(sidebar->property("filename").toString(), "");
}

// Long names and paths move no column and drop no size, also with the information side panel
// open; the path is elided.
TEST_F(StartPageTest, RecentRowsKeepTheirColumnsWhateverTheLengthOfTheirNames) {
    // 6 times 24 characters after "/docs/", so a path of 150 characters before the file's name.
    const QString folder = "/docs/" + QString("a very long folder name ").repeated(6);
    recent = MakeFiles({{"a.pdf", "/docs/a.pdf"},
                        {"a document with a much longer name than the others.pdf", folder + "/b.pdf"},
                        {"c.pdf", folder + "/c.pdf"}});
    Load();
    QQuickItem* sidebar = Find("filesInfoSidebar");
    for (const bool sidePanel : {false, true}) {
        SCOPED_TRACE(sidePanel ? "with the side panel" : "without the side panel");
        if (sidePanel) {
            Click(Delegates()[0]);
            // The open sidebar takes 240 pixels from the rows, so the columns are compared again
            // when it has come to rest.
            QTRY_COMPARE(sidebar->width(), 240.0);
        }
        const auto rows = Delegates();
        ASSERT_EQ(rows.size(), 3u);
        for (QQuickItem* row : rows) {
            // Compared with the first row and not with fixed numbers: where the columns stand
            // depends on the room left, but it must be the same for each row.
            EXPECT_EQ(row->property("dateXPosition").toDouble(), rows[0]->property("dateXPosition").toDouble());
            EXPECT_EQ(row->property("sizeXPosition").toDouble(), rows[0]->property("sizeXPosition").toDouble());
            EXPECT_GT(row->property("sizeXPosition").toDouble(), 0) << "the size column stays";
        }
    }
}

// A closed tab lists its file anew, which the list model reports as a change of layout: the
// view makes its rows again, their count stays, and the headers keep to the columns.
TEST_F(StartPageTest, HeadersKeepToTheColumnsWhenTheRowsChangePlaces) {
    Load();
    // The rows stand 16 px in from the headers' left edge.
    const auto headersOnColumns = [&] {
        const auto rows = Delegates();
        // The view may have no rows for a moment while it makes them again; the check keeps
        // front() from being called on an empty vector.
        return !rows.empty() &&
               Find("dateHeader")->x() == rows.front()->property("dateXPosition").toDouble() + 16 &&
               Find("sizeHeader")->x() == rows.front()->property("sizeXPosition").toDouble() + 16;
    };
    ASSERT_TRUE(QTest::qWaitFor(headersOnColumns, 3000));
    // Remembered so that the loop can tell that headers and columns did not move together to some
    // other place.
    const double dateX = Find("dateHeader")->x();
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"a sort", [&] { recent->sort(0, Qt::DescendingOrder); }},
        // As the program's file list reports a file listed anew: the list makes its rows again.
        {"a change of layout without a hint", [&] { emit recent->layoutChanged({}, QAbstractItemModel::NoLayoutChangeHint); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // A QPointer turns null when its object is destroyed, which is how the test knows that the
        // view has replaced its rows before it looks at the headers.
        const QPointer<QQuickItem> firstBefore = Delegates().front();
        change();
        // The view makes its rows again: the old first row goes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return firstBefore.isNull(); }, 3000));
        ASSERT_TRUE(QTest::qWaitFor(headersOnColumns, 3000));
        EXPECT_EQ(Find("dateHeader")->x(), dateX);
    }
}

TEST_F(StartPageTest, TheModeAndViewAreKeptForTheNextPage) {
    Load();
    // Opening in recent mode asks for nothing; the calls checked below therefore come from the
    // switch to the cloud.
    EXPECT_EQ(Calls("guiController").size(), 0);
    Invoke(Find("featureSidebarZarvelCloudButton"), "clicked");
    EXPECT_EQ(Find("featureSidebar")->property("filesModeState").toInt(), Cloud);
    EXPECT_EQ(Calls("guiController"), QVariantList({QVariantList({"retrieveFilesListFromCloud"})}));
    EXPECT_EQ(Calls("accountGuiController"), QVariantList({QVariantList({"showStorageLimitCapacityInfoDialogIfNeed"})}));
    Invoke(Find("gridViewButton"), "clicked");

    // The first page is not cleared, so it is still alive and the new one cannot have the same
    // address.
    QQuickItem* first = root;
    Load(LoggedIn, -1, -1);  // another tab
    EXPECT_NE(root, first);
    EXPECT_EQ(Find("featureSidebar")->property("filesModeState").toInt(), Cloud);
    EXPECT_EQ(AreaInt("filesViewState"), Grid);

    QObject* tabState = StandIn("tabPageState");
    // Opening the start page has to reset the page selection flags of the tab.
    Invoke(root, "startPageOpened");
    EXPECT_FALSE(tabState->property("isAnyPageSelected").toBool());
    EXPECT_FALSE(tabState->property("areAllPagesSelected").toBool());
}

// A page kept out of sight while its window showed documents comes back in the mode and view
// another page chose meanwhile, without its old search and selection.
TEST_F(StartPageTest, AKeptPageComesBackAsANewPageWould) {
    QQuickItem* kept = Load(LoggedIn, Recent, List);
    Find("searchField")->setProperty("text", "file1");
    EXPECT_EQ(AreaInt("shownFilesCount"), 1);
    // The arguments go as QVariant because the function is written in QML with untyped parameters.
    // Row 0 is the single row the search left.
    ASSERT_TRUE(QMetaObject::invokeMethod(Area(), "selectRow", Q_ARG(QVariant, 0), Q_ARG(QVariant, true)));
    EXPECT_EQ(AreaInt("selectedFilesCount"), 1);

    Load(LoggedIn, -1, -1);  // the start page of another window
    Invoke(Find("featureSidebarZarvelCloudButton"), "clicked");
    Invoke(Find("gridViewButton"), "clicked");

    // Points the helpers back at the first page. `window` still shows the second one, so this page
    // is driven by signals and properties and not by Click.
    root = kept;
    Invoke(kept, "startPageReturned");
    EXPECT_EQ(Find("featureSidebar")->property("filesModeState").toInt(), Cloud);
    EXPECT_EQ(AreaInt("filesViewState"), Grid);
    EXPECT_EQ(Find("searchField")->property("text").toString(), "");
    // Both rows of the cloud model, as the mode has changed and the search "file1" is gone.
    EXPECT_EQ(AreaInt("shownFilesCount"), 2);
    EXPECT_EQ(AreaInt("selectedFilesCount"), 0);
}

TEST_F(StartPageTest, TheDefaultApplicationDialogReportsEveryTickAndItsAnswer) {
    // Counts the Yes answers and lists each value of the check box. `dialog` holds the one opened
    // last; it is created without a parent, so it stands alone as a window.
    const QByteArray opener = R"(
import QtQuick 2.12
Item {
    property var hides: []
    property int yes: 0
    property var dialog: null
    function open() {
        var component = Qt.createComponent("qrc:/components/SetDefaultApplicationDialog.qml")
        dialog = component.createObject(null, {
            yesHandler: function() { yes++ },
            hideHandler: function(hide) { hides.push(hide) }
        })
    }
})";
    std::unique_ptr<QObject> host(engine.createFromText(opener, {}, QUrl("qrc:/startPageTests/Opener.qml")));
    ASSERT_NE(host, nullptr);
    Invoke(host.get(), "open");
    auto* dialog = qobject_cast<QQuickWindow*>(host->property("dialog").value<QObject*>());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->width(), 560);
    EXPECT_EQ(dialog->modality(), Qt::ApplicationModal);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    Grab(dialog->contentItem(), "default_app_dialog.png");
    auto* message = dialog->findChild<QQuickItem*>("defaultAppMessage");
    // The text keeps clear of the check box and the buttons, and they of the window's edge.
    const auto bounds = [&](const char* name) {
        auto* item = dialog->findChild<QQuickItem*>(name);
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    // The three controls must start at least 12 pixels below the text and end at least 16 above
    // the window's lower edge.
    const qreal textBottom = bounds("defaultAppMessage").bottom();
    for (const char* below : {"defaultAppDontShowCheckBox", "defaultAppYesButton", "defaultAppNoButton"}) {
        EXPECT_GE(bounds(below).top() - textBottom, 12) << below;
        EXPECT_GE(dialog->height() - bounds(below).bottom(), 16) << below;
    }
    EXPECT_EQ(dialog->minimumSize(), dialog->size()) << "a fixed size";
    EXPECT_TRUE(message->property("text").toString().startsWith("Zarvel Doxenta is not currently configured"));

    QObject* box = dialog->findChild<QObject*>("defaultAppDontShowCheckBox");
    box->setProperty("checked", true);
    box->setProperty("checked", false);
    // Both changes are reported in order, not just the final state of the box.
    EXPECT_EQ(host->property("hides").value<QJSValue>().toVariant().toList(), QVariantList({true, false}));

    // Watches for the destruction; `dialog` itself must not be used after the click below.
    QPointer<QQuickWindow> watch(dialog);
    Invoke(dialog->findChild<QObject*>("defaultAppYesButton"), "clicked");
    EXPECT_EQ(host->property("yes").toInt(), 1);
    QTRY_VERIFY(watch.isNull());  // closing destroys it

    // Return answers Yes and Escape No, also with the focus on the check box.
    for (const auto& [key, yes] : {std::pair{Qt::Key_Return, 2}, {Qt::Key_Enter, 3}, {Qt::Key_Escape, 3}}) {
        Invoke(host.get(), "open");
        QPointer<QQuickWindow> shown(qobject_cast<QQuickWindow*>(host->property("dialog").value<QObject*>()));
        ASSERT_TRUE(shown);
        // Key presses need the active window, not merely one that is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        qobject_cast<QQuickItem*>(shown->findChild<QObject*>("defaultAppDontShowCheckBox"))->forceActiveFocus();
        // Only the press: the box is gone before a release could reach it.
        QTest::keyPress(shown, key);
        EXPECT_EQ(host->property("yes").toInt(), yes) << key;
        QTRY_VERIFY(shown.isNull());
    }
}

}  // namespace

#include "StartPageTests.moc"
