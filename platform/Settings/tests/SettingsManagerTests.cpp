/*
 * Checks the settings managers against real INI files in temporary folders: values go in through
 * the typed setters and are read back through a manager, a plain QSettings or the raw bytes.
 * Managers of one file in a process share its values in memory, so a test that means to read the
 * file either ends the writing manager first or calls Flush and looks at the file by other means.
 * Further tests cover where the files land, refused null arguments, a file that cannot be written,
 * and observers.
 */
#include <Settings/ByteArrayConverter.h>
#include <Settings/SettingsManager.h>

#include <TestSupport/LogCapture.h>
#include <TestSupport/SettingsSandbox.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QLockFile>
#include <QSettings>

#include <chrono>
#include <cstdlib>
#include <future>
#include <functional>
#include <limits>

using namespace Zarvel;
using namespace Zarvel::App;
using Bytes = ISettingsManager::ByteArray;

namespace {

// Spelled as byte escapes, so the bytes do not depend on the encoding of the source. A hex escape
// runs on while hex digits follow, so a digit or a letter from a to f typed straight after one
// would change that byte.
const std::string kCyrillicCjk = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE4\xB8\x96\xE7\x95\x8C";

// GoogleTest builds a new fixture for each test, so each gets a folder of its own and the shared
// default name "test.ini" causes no clash.
class SettingsManagerTest : public ::testing::Test {
protected:
    // Gives the same path each time for the same name, so two managers built from file() in one
    // test work on one file.
    ioPath file(const char* name = "test.ini") const { return ioPath(dir.filePathUtf8(name)); }

    Zarvel::Test::TempDir dir;
};

// Keeps repeats and the order of arrival, so comparing the whole list checks how often and in what
// order the keys were reported.
class KeyRecorder : public ISettingsManagerObserver {
public:
    void OnSettingChanged(const std::string& key) override { keys.push_back(key); }
    std::vector<std::string> keys;
};

}  // namespace

// The inner scope ends the writer before the reader exists; with the writer still alive, the
// reader could answer from the shared values without the file having been read. There is no Flush,
// so the test also needs the changes to reach the file when the last manager goes.
TEST_F(SettingsManagerTest, EveryTypeRoundTripsThroughTheFile) {
    // Zero bytes at the start and in the middle, 0xFF and a newline would expose code that treats
    // the value as a C string or as a line of text.
    const Bytes bytes{0x00, 0xFF, 0x41, 0x00, 0x0A};
    {
        ApplicationSettingsManager writer(file());
        writer.SetBool("flags/on", true);
        writer.SetBool("flags/off", false);
        writer.SetInt("int", -42);
        // The lowest int64 has no positive counterpart, so a parser that read the digits first and
        // negated them afterwards would overflow here.
        writer.SetInt64("int64", std::numeric_limits<std::int64_t>::min());
        // 0.1 has no exact binary form and is compared exactly below, so the stored text must
        // carry enough digits to give back the very same double.
        writer.SetDouble("double", 0.1);
        writer.SetString("Zarvel::App::ColorDialogHelper/Color0", "#ff8000");
        writer.SetString("text", kCyrillicCjk);
        // Each of these characters can mean something in QSettings' INI format: "@ByteArray("
        // marks a byte array, a comma splits a list, a semicolon starts a comment, and "=" and the
        // backslash have uses of their own. The text must come back as plain text.
        writer.SetString("tricky", "@ByteArray(x), a;b=c \\ end");
        writer.SetString("empty", "");
        writer.SetByteArray("bytes", bytes);
        writer.SetString(kCyrillicCjk + "/key", "value under a non-Latin group");
    }
    const ApplicationSettingsManager reader(file());
    // The defaults are the opposite of the stored values, so a lost key fails the check instead of
    // passing by luck.
    EXPECT_TRUE(reader.GetBool("flags/on", false));
    EXPECT_FALSE(reader.GetBool("flags/off", true));
    EXPECT_EQ(reader.GetInt("int", 0), -42);
    EXPECT_EQ(reader.GetInt64("int64", 0), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(reader.GetDouble("double", 0), 0.1);
    EXPECT_EQ(reader.GetString("Zarvel::App::ColorDialogHelper/Color0", ""), "#ff8000");
    EXPECT_EQ(reader.GetString("text", ""), kCyrillicCjk);
    EXPECT_EQ(reader.GetString("tricky", ""), "@ByteArray(x), a;b=c \\ end");
    // An empty string is a stored value, not an absent key: had the key been dropped, "default"
    // would come back.
    EXPECT_EQ(reader.GetString("empty", "default"), "");
    EXPECT_EQ(reader.GetByteArray("bytes", {}), bytes);
    EXPECT_EQ(reader.GetString(kCyrillicCjk + "/key", ""), "value under a non-Latin group");
}

// Each stored value is read through every getter in the table; where it does not convert to the
// type asked for, the caller's default must come back.
TEST_F(SettingsManagerTest, DefaultsForAbsentKeysAndValuesOfAnotherType) {
    ProductSettingsManager settings(file());
    settings.SetString("text", "abc");
    settings.SetDouble("fraction", 1.5);
    settings.SetInt("number", 7);
    settings.SetByteArray("bytes", {0x01});
    // Above the int maximum of 2147483647 but well within int64, so GetInt must give its default
    // rather than a cut-off number, while GetInt64 and GetDouble return the value.
    settings.SetString("huge", "99999999999");

    // One key with the answers expected when the getters are given the defaults true, -1, -1,
    // -1.0, "default" and fallback. For 1.5 both integer getters answer -1: a fraction is not
    // rounded to 1 or 2.
    struct Case {
        const char* key;
        bool asBool;
        int asInt;
        std::int64_t asInt64;
        double asDouble;
        std::string asString;
        Bytes asBytes;
    };
    // Differs from the stored byte 0x01, so a returned default can be told from the real value.
    const Bytes fallback{0xAB};
    const Case cases[] = {
        {"absent", true, -1, -1, -1.0, "default", fallback},
        {"text", true, -1, -1, -1.0, "abc", fallback},
        {"fraction", true, -1, -1, 1.5, "1.5", fallback},
        {"number", true, 7, 7, 7.0, "7", fallback},
        {"bytes", true, -1, -1, -1.0, "default", Bytes{0x01}},
        {"huge", true, -1, 99999999999, 99999999999.0, "99999999999", fallback},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settings.GetBool(c.key, true), c.asBool) << c.key;
        EXPECT_EQ(settings.GetInt(c.key, -1), c.asInt) << c.key;
        EXPECT_EQ(settings.GetInt64(c.key, -1), c.asInt64) << c.key;
        EXPECT_EQ(settings.GetDouble(c.key, -1.0), c.asDouble) << c.key;
        EXPECT_EQ(settings.GetString(c.key, "default"), c.asString) << c.key;
        EXPECT_EQ(settings.GetByteArray(c.key, fallback), c.asBytes) << c.key;
    }
    // In the table the default is true, so true there does not show whether "abc" was converted.
    // With false the answer follows the default, which shows it was not.
    EXPECT_FALSE(settings.GetBool("text", false));
}

TEST_F(SettingsManagerTest, GroupsAndRemove) {
    MailSettingsManager settings(file());
    settings.SetInt("G/a", 1);
    settings.SetInt("G/sub/b", 2);
    settings.SetInt("G\\c", 3);  // a backslash separates groups too
    settings.SetInt("H/a", 4);
    settings.SetInt("top", 5);

    EXPECT_TRUE(settings.Contains("G/a"));
    EXPECT_TRUE(settings.Contains("G/c"));
    EXPECT_FALSE(settings.Contains("G")) << "a group is not a key";
    EXPECT_TRUE(settings.ContainsGroup("G"));
    EXPECT_TRUE(settings.ContainsGroup("G/sub"));
    // "top" is a key with nothing beneath it, and only a prefix of other keys counts as a group.
    EXPECT_FALSE(settings.ContainsGroup("top"));
    EXPECT_FALSE(settings.ContainsGroup("missing"));
    // Only direct children are listed: "G/sub/b" shows up as the subgroup "sub", not as a key of
    // "G".
    EXPECT_EQ(settings.GetGroupKeys("G"), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(settings.GetSubgroups("G"), (std::vector<std::string>{"sub"}));
    // The empty name stands for the root: keys without a separator, and the first part of the
    // others.
    EXPECT_EQ(settings.GetGroupKeys(""), (std::vector<std::string>{"top"}));
    EXPECT_EQ(settings.GetSubgroups(""), (std::vector<std::string>{"G", "H"}));

    settings.Remove("");  // not "everything"
    EXPECT_TRUE(settings.Contains("top"));
    // Removing a group takes the keys nested deeper along with it, but leaves the key of the same
    // name in "H".
    settings.Remove("G");
    EXPECT_FALSE(settings.Contains("G/a"));
    EXPECT_FALSE(settings.Contains("G/sub/b"));
    EXPECT_FALSE(settings.ContainsGroup("G"));
    EXPECT_TRUE(settings.Contains("H/a"));
    // The QSettings below reads the disk, so the writing thread must have finished first.
    settings.Flush();
    const QSettings stored(QString::fromStdString(file().utf8string()), QSettings::IniFormat);
    EXPECT_FALSE(stored.contains("G/sub/b")) << "the removal reached the file";
    EXPECT_TRUE(stored.contains("H/a"));
}

// A write replaces the file and waits for the disk, and QSettings takes the file's lock for it:
// with the lock held elsewhere, a change is still made at once and read back by every manager
// of the file, and reaches the file, last change last, once the lock is free.
TEST_F(SettingsManagerTest, ChangesNeverWaitForTheFile) {
    const QString name = QString::fromStdString(file().utf8string());
    ApplicationSettingsManager settings(file());
    settings.SetInt("G/a", 1);
    // Brings the file to a known content before the lock is taken, so that it can be compared byte
    // for byte later.
    settings.Flush();
    // QSettings locks an INI file through a lock file with this same name, so holding it here
    // stops the store's writer.
    QLockFile held(name + ".lock");
    ASSERT_TRUE(held.tryLock(0));

    // Runs on another thread so that a change that does wait ends in a failed check instead of
    // hanging the test.
    auto changes = std::async(std::launch::async, [&settings] {
        settings.SetInt("k", 1);
        settings.SetInt("k", 2);
        settings.Remove("G");
    });
    // The 30 seconds are only an upper limit; the wait ends as soon as the three changes are made.
    const bool madeAtOnce = changes.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Read as bytes: QSettings would wait for the writer, which waits for the lock.
    QFile before(name);
    const bool fileUntouched = before.open(QIODevice::ReadOnly) && before.readAll() == "[G]\na=1\n";
    // Must come before the assertion below: a future from std::async waits for its task when
    // destroyed, so leaving the test early with the lock held could hang on a task that needs the
    // lock.
    held.unlock();
    changes.wait();
    ASSERT_TRUE(madeAtOnce) << "a change waited for the file's lock";
    EXPECT_TRUE(fileUntouched);
    EXPECT_EQ(settings.GetInt("k", 0), 2);
    EXPECT_FALSE(settings.Contains("G/a"));
    // Answered from the shared values, so it holds even if the writer has not caught up yet.
    EXPECT_EQ(ApplicationSettingsManager(file()).GetInt("k", 0), 2) << "another manager of the file";

    settings.Flush();
    const QSettings stored(name, QSettings::IniFormat);
    EXPECT_EQ(stored.value("k").toInt(), 2);
    EXPECT_FALSE(stored.contains("G/a"));
}

// Quitting stores the window's geometry and the recent list again; a value that is already
// stored must not rewrite the file (each write waits for the disk).
TEST_F(SettingsManagerTest, UnchangedValueLeavesTheFileAloneAndAChangeWritesIt) {
    // setOld and setNew store two different values under "k", and hasNew tells whether the new one
    // is there.
    struct Case {
        const char* name;
        std::function<void(ISettingsManager&)> setOld;
        std::function<void(ISettingsManager&)> setNew;
        std::function<bool(const ISettingsManager&)> hasNew;
    };
    // The two byte arrays differ only after a zero byte, so a comparison that stopped at zero
    // would take them for equal and lose the change.
    const std::vector<Case> cases = {
        {"int", [](ISettingsManager& s) { s.SetInt("k", 690); }, [](ISettingsManager& s) { s.SetInt("k", 691); },
         [](const ISettingsManager& s) { return s.GetInt("k", 0) == 691; }},
        {"bool", [](ISettingsManager& s) { s.SetBool("k", true); }, [](ISettingsManager& s) { s.SetBool("k", false); },
         [](const ISettingsManager& s) { return !s.GetBool("k", true); }},
        {"int64", [](ISettingsManager& s) { s.SetInt64("k", 1LL << 40); },
         [](ISettingsManager& s) { s.SetInt64("k", -1); }, [](const ISettingsManager& s) { return s.GetInt64("k", 0) == -1; }},
        {"double", [](ISettingsManager& s) { s.SetDouble("k", 0.1); }, [](ISettingsManager& s) { s.SetDouble("k", 0.25); },
         [](const ISettingsManager& s) { return s.GetDouble("k", 0) == 0.25; }},
        {"text", [](ISettingsManager& s) { s.SetString("k", "@at " + kCyrillicCjk); },
         [](ISettingsManager& s) { s.SetString("k", "690"); }, [](const ISettingsManager& s) { return s.GetString("k", "") == "690"; }},
        {"bytes", [](ISettingsManager& s) { s.SetByteArray("k", {0x00, 0x36}); },
         [](ISettingsManager& s) { s.SetByteArray("k", {0x00, 0x37}); },
         [](const ISettingsManager& s) { return s.GetByteArray("k", {}) == Bytes{0x00, 0x37}; }},
    };
    for (const Case& c : cases) {
        const ioPath path = file((std::string(c.name) + ".ini").c_str());
        const QString name = QString::fromStdString(path.utf8string());
        {
            ApplicationSettingsManager writer(path);
            c.setOld(writer);
            writer.Flush();
            // The missing file serves as the detector: a write would create it again, so if it is
            // still absent after the next Flush, nothing was written.
            ASSERT_TRUE(QFile::remove(name)) << c.name;
            c.setOld(writer);  // the value as it was set
            writer.Flush();
            EXPECT_FALSE(QFile::exists(name)) << c.name << ": the same value was written again";
            // Not flushed here; the change has to reach the file as the writer goes, because the
            // next manager reads it from there.
            c.setNew(writer);
        }
        {
            ApplicationSettingsManager reader(path);  // the value as read back from the file
            EXPECT_TRUE(c.hasNew(reader)) << c.name << ": the change did not reach the file";
            // Here the stored side was parsed from the file and the new side comes from the
            // setter, so both must have the same form to count as equal.
            c.setNew(reader);
            reader.Flush();
            ASSERT_TRUE(QFile::remove(name)) << c.name;
            c.setNew(reader);
            reader.Flush();
            EXPECT_FALSE(QFile::exists(name)) << c.name << ": a value read back was written again";
            c.setOld(reader);
        }
        EXPECT_FALSE(c.hasNew(ApplicationSettingsManager(path))) << c.name << ": the change back did not reach the file";
    }
}

TEST(ByteArrayConverterTest, CopiesEveryByte) {
    // The length is given because without it QByteArray would stop at the first zero byte, which
    // here leaves nothing.
    const QByteArray bytes("\x00\xFF\x7F\x00", 4);
    const Bytes vector = ByteArrayConverter<QByteArray>::ToVector(bytes);
    EXPECT_EQ(vector, (Bytes{0x00, 0xFF, 0x7F, 0x00}));
    EXPECT_EQ(ByteArrayConverter<QByteArray>::FromVector(vector), bytes);
    EXPECT_TRUE(ByteArrayConverter<QByteArray>::FromVector({}).isEmpty());
}

TEST(SettingsFilesTest, LandInTheFoldersNamedByTheCustomization) {
    Zarvel::Test::SettingsSandbox sandbox("[Organization]\nName=TestOrg\n[Product]\nSettingsId=TestProduct\n");
    const auto& customization = sandbox.customization();
    auto application = std::make_shared<ApplicationSettingsManager>(customization);
    ProductSettingsManager product(customization, application);
    MailSettingsManager mail;
    InstallerSettingsManager installer(customization);

    // The variable must be set by now, since a std::string cannot be built from a null pointer.
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    // Each manager stores its own path as the value, so a mix-up of files would show in the text
    // read back. Flush makes the file exist before it is looked for.
    const auto write = [](auto& manager, const std::string& path) {
        manager.SetString("where", path);
        manager.Flush();
        EXPECT_TRUE(QFile::exists(QString::fromStdString(path))) << path;
    };
    write(*application, config + "/TestOrg/TestProduct/Application.ini");
    write(product, config + "/TestOrg/TestProduct/Product.ini");
    write(mail, config + "/Zarvel/Mail.ini");
    write(installer, config + "/TestOrg/TestProduct/Installer.ini");
    EXPECT_EQ(ProductSettingsManager(ioPath(config + "/TestOrg/TestProduct/Product.ini")).GetString("where", ""),
              config + "/TestOrg/TestProduct/Product.ini");
}

TEST(SettingsFilesTest, NullCollaboratorsAreRefused) {
    const std::shared_ptr<ICustomizationManager> none;
    Zarvel::Test::SettingsSandbox sandbox;
    // Catches only std::logic_error; any other exception leaves the lambda and GoogleTest reports
    // it as a failure.
    const auto expectRefused = [](auto make) {
        try {
            make();
            ADD_FAILURE() << "no exception";
        } catch (const std::logic_error& error) {
            // Compared character by character, so rewording the message where it is thrown fails
            // this test.
            EXPECT_STREQ(error.what(), "NotNull can not initialized by null");
        }
    };
    expectRefused([&] { ApplicationSettingsManager manager(none); });
    expectRefused([&] { InstallerSettingsManager manager(none); });
    // One argument is null at a time, so each of the two checks is proved by itself.
    expectRefused([&] { ProductSettingsManager manager(none, sandbox.application()); });
    expectRefused([&] { ProductSettingsManager manager(sandbox.customization(), nullptr); });
}

TEST_F(SettingsManagerTest, UnwritableFileWarnsOnceAndKeepsTheValue) {
    // A folder cannot be made beneath a plain file, not even by root, so the failure does not
    // depend on the rights of the user running the test.
    dir.writeFile("blocker", "a plain file where a folder should be");
    const ioPath path = file("blocker/settings/Product.ini");
    Zarvel::Test::LogCapture log;
    ProductSettingsManager settings(path);
    // Two changes are made, yet only one warning may name the file, and both values must stay
    // readable from memory.
    settings.SetString("locale", "de");
    settings.SetInt("count", 3);
    settings.Flush();

    EXPECT_EQ(log.count(google::GLOG_WARNING, path.utf8string()), 1) << log.dump();
    EXPECT_EQ(settings.GetString("locale", "unknown"), "de");
    EXPECT_EQ(settings.GetInt("count", 0), 3);
}

TEST_F(SettingsManagerTest, ObserversHearEveryChangeOnce) {
    InstallerSettingsManager settings(file());
    KeyRecorder first;
    KeyRecorder second;
    settings.RegisterObserver(&first);
    settings.RegisterObserver(&first);  // twice is still once
    settings.RegisterObserver(&second);

    settings.SetBool("b", true);
    settings.SetInt("i", 1);
    settings.SetString("s", "x");
    settings.SetByteArray("y", {1});
    settings.SetInt64("l", 2);
    settings.SetDouble("d", 0.5);
    // Nothing was ever stored under "G", and the removal is still reported, under the name passed
    // in.
    settings.Remove("G");
    settings.UnregisterObserver(&second);
    settings.SetInt("after", 1);

    EXPECT_EQ(first.keys, (std::vector<std::string>{"b", "i", "s", "y", "l", "d", "G", "after"}));
    EXPECT_EQ(second.keys, (std::vector<std::string>{"b", "i", "s", "y", "l", "d", "G"}));
    // The store holds bare pointers and, declared first, outlives the recorder, so the recorder is
    // taken off the list before it is destroyed.
    settings.UnregisterObserver(&first);
}

TEST_F(SettingsManagerTest, ObserverMayReadAndWriteTheStore) {
    ApplicationSettingsManager settings(file());
    struct Mirror : ISettingsManagerObserver {
        explicit Mirror(ISettingsManager& s) : settings(s) {}
        void OnSettingChanged(const std::string& key) override {
            // Storing "copy" calls this method again from within itself, and the check on the key
            // ends that nested call. Setting "source" to 9 thus stores 9 under "copy" and stops.
            if (key == "source") {
                settings.SetInt("copy", settings.GetInt("source", 0));
            }
        }
        ISettingsManager& settings;
    } mirror(settings);
    settings.RegisterObserver(&mirror);
    settings.SetInt("source", 9);
    // Holds without any waiting because observers are called before SetInt returns.
    EXPECT_EQ(settings.GetInt("copy", 0), 9);
    settings.UnregisterObserver(&mirror);
}
