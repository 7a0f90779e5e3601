/*
 * Tests secure storage layer by layer: the wrapper that splits values into counted pieces, the
 * shortening of long keys, and the loading of the Vaultmere module with a stub that takes over
 * when it is unusable. The wrapper tests watch each write through a store in memory. The loading
 * tests change the program folder, which holds for the whole process, and reset it at their end.
 * The last group runs without a secret service, where values live in memory for the session; one
 * of its tests starts a second process, because the bus is looked for once per run.
 */
#include <SecureStorage/SecureStorageWrapper.h>
#include <VaultmereInt/Vaultmere.h>

#include <Foundation/AppLocations.h>
#include <Foundation/Exception.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Zarvel;
using namespace Zarvel::App;
using Zarvel::Test::LogCapture;

namespace {

// Keeps entries in a map and notes every write; writes of chosen keys are refused.
struct RecordingStore : ISecureStorage {
    bool GetString(const std::string& key, std::string& value) override {
        const auto found = entries->find(key);
        if (found == entries->end()) {
            return false;
        }
        value = found->second;
        return true;
    }
    bool SetString(const std::string& key, const std::string& value) override {
        // Noted before the refusal is looked up, so a refused write is in the list as well.
        writes->push_back(key + "=" + value);
        if (refuse->count(key)) {
            return false;
        }
        (*entries)[key] = value;
        return true;
    }

    // Held by pointer so that a copy of the store works on the same data; the fixture depends on
    // this once the original belongs to the wrapper.
    std::shared_ptr<std::map<std::string, std::string>> entries = std::make_shared<std::map<std::string, std::string>>();
    std::shared_ptr<std::vector<std::string>> writes = std::make_shared<std::vector<std::string>>();
    // Holds keys as the store sees them, with their suffix, such as "sso_tkn_1".
    std::shared_ptr<std::set<std::string>> refuse = std::make_shared<std::set<std::string>>();
};

class WrapperTest : public ::testing::Test {
protected:
    WrapperTest() {
        auto owned = std::make_unique<RecordingStore>();
        // Must come before the move: afterwards the wrapper owns the original, and this copy is
        // the test's way to its data.
        store = *owned;
        wrapper = std::make_unique<SecureStorageWrapper>(std::move(owned));
    }
    std::vector<std::string>& Writes() { return *store.writes; }

    RecordingStore store;  // shares its maps with the wrapper's store
    std::unique_ptr<SecureStorageWrapper> wrapper;
};

TEST_F(WrapperTest, StoresValuesAsPiecesBetweenTwoCounts) {
    const std::string a254(254, 'a'), b(1, 'b');
    const struct {
        std::string value;
        std::vector<std::string> writes;
    } rows[] = {
        {a254, {"k_cnt=0", "k_0=" + a254, "k_cnt=1"}},
        {a254 + b, {"k_cnt=0", "k_0=" + a254, "k_1=b", "k_cnt=2"}},
        {a254 + a254, {"k_cnt=0", "k_0=" + a254, "k_1=" + a254, "k_cnt=2"}},
        {a254 + a254 + b, {"k_cnt=0", "k_0=" + a254, "k_1=" + a254, "k_2=b", "k_cnt=3"}},
        {"", {"k_cnt=0", "k_0=", "k_1=", "k_2="}},
        {"x", {"k_cnt=0", "k_0=x", "k_cnt=1"}},
    };
    // 255 characters give count 0, a piece of 254, a piece of 1, then count 2. The count is zeroed
    // first and set last, so a write that breaks off leaves a value that reads as empty and not as
    // a mix of old and new. An exact multiple of 254 gets no empty extra piece. The empty value,
    // set here after one of three pieces, blanks those three and leaves the count at 0.
    for (const auto& row : rows) {
        Writes().clear();
        EXPECT_TRUE(wrapper->Set("k", row.value));
        EXPECT_EQ(Writes(), row.writes) << row.value.size();
        EXPECT_EQ(wrapper->Get("k"), row.value);
    }
    wrapper->Set("k", a254 + a254 + b);
    wrapper->Set("k", "x");
    // The count alone decides how much is read: the old k_1 is still there, but with a count of 1
    // reading ends after k_0.
    EXPECT_EQ((*store.entries)["k_1"], a254) << "older pieces stay";
    EXPECT_EQ(wrapper->Get("k"), "x");
}

TEST_F(WrapperTest, ReadsCountsCarefully) {
    LogCapture log;
    // A key that was never written is a normal case and gives an empty value without a warning.
    EXPECT_EQ(wrapper->Get("never"), "");
    EXPECT_TRUE(log.entries().empty());
    (*store.entries)["k_0"] = "p0";
    (*store.entries)["k_1"] = "p1";
    const struct {
        const char* count;
        const char* value;
        int warnings;
    } rows[] = {{"abc", "", 1}, {"2x", "p0p1", 1}, {"", "", 1}, {"2", "p0p1", 0},
                {" +1", "p0", 0}, {"65", "", 1}, {"99999999999", "", 2}};
    // Digits at the start count even with text behind them: "2x" reads two pieces and costs a
    // warning, while the space and plus sign of " +1" cost none. Without digits nothing is read.
    // 65 is over the limit and gives an empty value, not the two pieces that exist.
    for (const auto& row : rows) {
        log.clear();
        (*store.entries)["k_cnt"] = row.count;
        EXPECT_EQ(wrapper->Get("k"), row.value) << row.count;
        EXPECT_EQ(log.count(google::GLOG_WARNING), row.warnings) << row.count << log.dump();
    }
    log.clear();
    (*store.entries)["k_cnt"] = "abc";
    wrapper->Get("k");
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "Invalid conversion of VALUE: abc to number"));
}

TEST_F(WrapperTest, ARefusedWriteKeepsTheValueForTheSessionOnly) {
    const std::string token(300, 't');
    // 300 characters make pieces of 254 and 46. Refusing the second one stops the write when
    // sso_tkn_0 is already new, the moment at which a mix could arise; the count of 0 written
    // first prevents it.
    store.refuse->insert("sso_tkn_1");
    LogCapture log;
    EXPECT_FALSE(wrapper->Set("sso_tkn", token));
    EXPECT_EQ((*store.entries)["sso_tkn_cnt"], "0") << "the store holds no mix";
    EXPECT_EQ(wrapper->Get("sso_tkn"), token);
    EXPECT_FALSE(wrapper->Set("sso_tkn", token));
    // Two failed writes of the same key, one error line: the repeat is not logged again.
    ASSERT_EQ(log.count(google::GLOG_ERROR), 1) << log.dump();
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "\"sso_tkn\""));
    EXPECT_FALSE(log.contains(token.substr(0, 20)));
    store.refuse->clear();
    EXPECT_TRUE(wrapper->Set("sso_tkn", "new"));
    EXPECT_EQ(wrapper->Get("sso_tkn"), "new");
    (*store.entries)["sso_tkn_0"] = "changed";
    // The entry was changed behind the wrapper's back, so a copy left in memory would still answer
    // "new".
    EXPECT_EQ(wrapper->Get("sso_tkn"), "changed") << "no copy in memory after a stored write";
}

// Get reads at most kMaxPieces pieces, so Set never reports a longer value stored.
TEST_F(WrapperTest, AValueLongerThanGetReadsIsRefusedBeforeAnyWrite) {
    const std::size_t most = SecureStorageWrapper::kPieceSize * SecureStorageWrapper::kMaxPieces;
    EXPECT_TRUE(wrapper->Set("k", std::string(most, 'a')));
    EXPECT_EQ(wrapper->Get("k"), std::string(most, 'a'));
    Writes().clear();
    LogCapture log;
    // One byte over the limit would need a piece that Get does not read. The length is checked
    // before the count is zeroed, so the earlier value stays readable.
    EXPECT_FALSE(wrapper->Set("k", std::string(most + 1, 'b')));
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(wrapper->Get("k"), std::string(most, 'a')) << "the stored value stays, no copy in memory";
    EXPECT_EQ(log.count(google::GLOG_ERROR, "\"k\""), 1) << log.dump();
}

TEST(StorageKeyTest, ShortensKeysOf32BytesAndMore) {
    const std::string a27(27, 'a'), a28(28, 'a');
    // The suffix counts towards the length: 27 + 4 = 31 bytes stay as they are, 28 + 4 = 32 are
    // hashed, 28 + 2 = 30 stay. The count of a value can thus be stored under a hash while its
    // first pieces keep their plain keys.
    EXPECT_EQ(MakeStorageKey(a27 + "_cnt"), a27 + "_cnt");
    EXPECT_EQ(MakeStorageKey(a28 + "_cnt"), "QRh8xuN9m3DfmiF2425o1Jn4bA8=");
    EXPECT_EQ(MakeStorageKey(a28 + "_0"), a28 + "_0");
    EXPECT_EQ(MakeStorageKey(std::string(40, '\xff')), MakeStorageKey(std::string(40, '\xfe')))
        << "keys that are not UTF-8 are repaired before hashing";
}

// The text of what the call throws; empty when it returns.
std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

TEST(VaultmereLoadingTest, TheBindingAndTheStoreOverEachKindOfProgramFolder) {
    Zarvel::Test::TempDir empty;
    const struct {
        const char* name;
        std::string folder;
        std::string openError;     // of the binding's constructor
        std::string readValue;     // what the binding reads, once it is open
        std::string writeError;    // of its first write
        std::string storageError;  // of CreateSecureStorage; empty: the module's store
    } rows[] = {
        {"no module", empty.path().toStdString(), "Failed to locate Vaultmere.dll", "", "",
         "Secure storage is unavailable: Failed to locate Vaultmere.dll"},
        {"no SetSecureString", FOLVANE_VAULTMERE_NO_SET, "", "stand-in", "Failed to get method SetSecureString",
         "Secure storage is unavailable: Failed to get method SetSecureString"},
        {"a value of 256 bytes without its zero", FOLVANE_VAULTMERE_OVERLONG, "", std::string(255, 'x'), "", ""},
    };
    // A module without SetSecureString opens and reads normally, and the bare binding fails only
    // at the first write. CreateSecureStorage notices the gap while it makes the store and turns
    // to the stub, so the half-working module is not used.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<Vaultmere> binding;
        EXPECT_EQ(ErrorOf([&] { binding = std::make_unique<Vaultmere>(ioPath(row.folder)); }), row.openError);
        // Still null when the constructor threw, as it does in the row without a module.
        if (binding) {
            std::string value;
            EXPECT_TRUE(binding->GetSecureString("k", value));
            // In the overlong row the module fills 256 bytes and sets no closing zero; the value
            // must end after 255 characters instead of running on past the buffer.
            EXPECT_EQ(value, row.readValue);
            EXPECT_EQ(ErrorOf([&] { binding->SetSecureString("k", "v"); }), row.writeError);
        }

        Core::AppLocations::GetLocations().SetProgramFolder(ioPath(row.folder));
        LogCapture log;
        std::unique_ptr<ISecureStorage> store;
        // Trouble with the module does not reach the caller as an exception. It is logged with the
        // path that was tried, and the caller gets a stub that answers false to reads and writes.
        EXPECT_EQ(ErrorOf([&] { store = CreateSecureStorage("Org_Product"); }), "");
        ASSERT_TRUE(store);
        std::string value;
        if (row.storageError.empty()) {
            EXPECT_TRUE(store->GetString("k", value));
            EXPECT_EQ(value, row.readValue);
            EXPECT_TRUE(log.entries().empty()) << log.dump();
        } else {
            EXPECT_FALSE(store->GetString("k", value)) << "the stub";
            EXPECT_FALSE(store->SetString("k", "v"));
            EXPECT_EQ(log.count(google::GLOG_ERROR, row.storageError), 1) << log.dump();
            EXPECT_TRUE(log.contains(google::GLOG_ERROR, row.folder + "/" + Vaultmere::FileName()));
        }
    }
    // The folder is a process-wide setting and would otherwise carry over into later tests.
    Core::AppLocations::GetLocations().SetProgramFolder({});
}

TEST(VaultmereLoadingTest, NothingIsLoadedFromAnEmptyOrRelativeFolder) {
    Zarvel::Test::TempDir work, program;
    const QString marker = work.filePath("loaded");
    // The module writes the path it was loaded from into this file. No file means that no copy was
    // loaded; otherwise its lines tell which one was.
    qputenv("FOLVANE_TEST_VAULTMERE_MARKER", marker.toUtf8());
    const QString module = QStringLiteral(FOLVANE_VAULTMERE_MARKER);
    const QString file = QString::fromStdString(Vaultmere::FileName());
    work.makeDir("relative/dir");
    // Copies lie in the working folder and in the relative one, where a search by bare name or
    // relative path would find them. "Failed to locate" therefore comes from the kind of folder
    // given and not from a missing file.
    for (const QString& copy : {work.filePath(file), work.filePath("relative/dir/" + file),
                                program.filePath(file)}) {
        ASSERT_TRUE(QFile::copy(module, copy)) << copy.toStdString();
    }
    const QString previous = QDir::currentPath();
    // Makes "relative/dir" and "." point at real copies of the module; without this step the
    // refusals below would prove nothing.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    for (const char* folder : {"", "relative/dir"}) {
        EXPECT_EQ(ErrorOf([&] { CreateVaultmere(ioPath(folder), 1); }), "Failed to locate Vaultmere.dll") << folder;
    }
    EXPECT_FALSE(QFile::exists(marker)) << "a module was loaded";

    // Nor is the store's probe of the plug-in fooled by a relative program folder.
    for (const char* folder : {"relative/dir", "."}) {
        Core::AppLocations::GetLocations().SetProgramFolder(ioPath(folder));
        std::string value;
        EXPECT_FALSE(CreateSecureStorage("Org_Product")->GetString("k", value)) << folder << ": the stub";
    }
    EXPECT_FALSE(QFile::exists(marker)) << "a module was loaded";

    // The counter-check: from an absolute folder the same module loads and leaves its mark, so the
    // missing marker above was not due to a module that cannot load.
    Core::AppLocations::GetLocations().SetProgramFolder(ioPath(program.path().toStdString()));
    const auto store = CreateSecureStorage("Org_Product");
    std::string value;
    EXPECT_TRUE(store->GetString("k", value)) << "the module's store, not the stub";
    QFile loaded(marker);
    ASSERT_TRUE(loaded.open(QIODevice::ReadOnly));
    const QStringList paths = QString::fromUtf8(loaded.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(paths.isEmpty());
    // The file may hold several lines, as the module can be loaded more than once; each must name
    // the copy in the program folder.
    for (const QString& path : paths) {
        EXPECT_EQ(path, program.filePath(file));
    }
    // Leaves the temporary folder before it is removed, since the working folder also holds for
    // the whole process.
    QDir::setCurrent(previous);
    Core::AppLocations::GetLocations().SetProgramFolder({});
}

}  // namespace

namespace {

TEST(VaultmereWithoutBusTest, AnswersFalseAndTheWrapperKeepsTheSessionInMemory) {
    LogCapture log;
    SecureStorageWrapper store("Org_Product");  // the plug-in beside the test program
    std::string value;
    EXPECT_EQ(store.Get("sso_tkn"), "");
    // False means not stored, yet the value can be read back: the wrapper keeps it in memory, as
    // it does after a refused write.
    EXPECT_FALSE(store.Set("sso_tkn", "tok-session"));
    EXPECT_EQ(store.Get("sso_tkn"), "tok-session");
    // One warning for a read and a write together: the missing service is reported once and not
    // per call.
    EXPECT_EQ(log.count(google::GLOG_WARNING, "No secret service is reachable: "), 1) << log.dump();
    EXPECT_EQ(log.count(google::GLOG_ERROR, "\"sso_tkn\""), 1) << log.dump();
    EXPECT_FALSE(log.contains("tok-session"));
}

// A file that cannot be opened counts as 0 lines, so "never launched" needs no case of its own.
int LinesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
}

// Run by the case below in a process of its own, so that the plug-in is loaded afresh.
TEST(VaultmereWithoutBusTest, HelperReadsAndWritesEntries) {
    if (!qEnvironmentVariableIsSet("FOLVANE_VAULTMERE_HELPER"))
        GTEST_SKIP() << "runs only as a helper process";
    LogCapture log;
    SecureStorageWrapper store("Org_Product");
    // Reads and writes with different keys, so that a search repeated per call or per key would
    // show as further warnings here and as further launches in the parent.
    EXPECT_EQ(store.Get("login_id"), "");
    EXPECT_FALSE(store.Set("sso_tkn", "tok-session"));
    EXPECT_EQ(store.Get("sso_rtkn"), "");
    EXPECT_EQ(log.count(google::GLOG_WARNING, "No secret service is reachable: "), 1) << log.dump();
}

// Without a bus GLib tries to start one, forking the program to run dbus-launch: a stand-in on
// the PATH counts the tries and fails as a machine without the real one does.
TEST(VaultmereWithoutBusTest, TheBusIsLookedForOncePerRun) {
    if (!QFile::exists("/etc/machine-id") && !QFile::exists("/var/lib/dbus/machine-id"))
        GTEST_SKIP() << "GLib starts no bus without a machine id";
    Zarvel::Test::TempDir dir;
    const QString bin = dir.path() + "/bin";
    const QString launches = dir.path() + "/launches";
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(dir.path() + "/runtime"));
    QFile script(bin + "/dbus-launch");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("#!/bin/sh\necho tried >> '" + launches + "'\nexit 1\n").toUtf8());
    // Closed before use, so that the text is on disk and the system does not refuse to run a file
    // still open for writing.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without this address, and with an empty runtime folder in which no bus socket can be found,
    // GLib is left with starting a bus itself.
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    environment.insert("XDG_RUNTIME_DIR", dir.path() + "/runtime");
    // GLib tries to launch a bus only when a display is named; the script never uses it.
    environment.insert("DISPLAY", ":97");
    // The script's folder comes first, so it is found before an installed dbus-launch.
    environment.insert("PATH", bin + ":/usr/bin:/bin");
    environment.insert("FOLVANE_VAULTMERE_HELPER", "1");
    helper.setProcessEnvironment(environment);
    // Lets the helper's failure messages appear in this test's own output.
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=VaultmereWithoutBusTest.HelperReadsAndWritesEntries"});
    ASSERT_TRUE(helper.waitForFinished(60000));
    EXPECT_EQ(helper.exitCode(), 0);
    // One launch for all of the helper's calls. A skipped helper would exit with 0 too, so this
    // count also proves that it did its work.
    EXPECT_EQ(LinesOf(launches), 1);
}

}  // namespace
