/*
 * Checks a registrar that collects records and replays them on RegisterAll. Most records here wrap
 * a recorder that appends its arguments to one static list, which the tests then compare. The
 * registrar is a singleton and keeps its records, so those of earlier tests are replayed too; the
 * fixture resets only the call list and the defaults.
 */
#include <Foliandra/QML/QmlRegistration.h>

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>

#include <string>
#include <vector>

// Q_OBJECT in a source file needs the moc output included at the end of that file.
class AbstractThing : public QObject {
    Q_OBJECT
};

namespace Zarvel::PDF::QML {
namespace {

struct Call {
    std::string name;
    std::string uri;
    int major;
    int minor;
    bool operator==(const Call& other) const {
        return name == other.name && uri == other.uri && major == other.major && minor == other.minor;
    }
};

std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
}

// The name is captured by value because the registrar calls the function after the caller's string
// is gone.
std::function<void(const std::string&, int, int)> Recording(const std::string& name) {
    return [name](const std::string& uri, int major, int minor) {
        Calls().push_back({name, uri, major, minor});
    };
}

// Picks one test's records out of a replay that also holds those of other tests.
std::vector<Call> CallsOf(const std::string& name) {
    std::vector<Call> result;
    for (const auto& call : Calls()) {
        if (call.name == name) {
            result.push_back(call);
        }
    }
    return result;
}

// Handed over while the test program loads, like the library's own registrations.
FOLIANDRA_QML_REGISTER(UncreatableType<::AbstractThing>("AbstractThing"), "test.registrar")

class QmlTypeRegistrarTest : public ::testing::Test {
protected:
    void SetUp() override {
        Calls().clear();
        registrar().SetDefaultUri("");
        registrar().SetDefaultVersion(1, 0);
    }
    void TearDown() override { SetUp(); }
    static QmlTypeRegistrar& registrar() { return QmlTypeRegistrar::GetInstance(); }
};

TEST_F(QmlTypeRegistrarTest, RecordsTakeDefaultsUnlessTheyNameTheirOwn) {
    QmlTypeRegistrar::Helper(Recording("plain"));
    // The later SetUri wins, while the version is still left to the default.
    QmlTypeRegistrar::Helper(Recording("twice")).SetUri("first.uri").SetUri("second.uri");
    QmlTypeRegistrar::Helper(Recording("versioned")).SetVersion(4, 5);
    {
        QmlTypeRegistrar::Helper source(Recording("moved"));
        QmlTypeRegistrar::Helper target(std::move(source));
    }

    registrar().RegisterAll();
    EXPECT_EQ(CallsOf("plain"), (std::vector<Call>{{"plain", "", 1, 0}}));

    // Defaults are applied when RegisterAll runs and not when a record is made: the same plain
    // record gave an empty uri and 1.0 above and gives 2.3 here.
    Calls().clear();
    registrar().SetDefaultUri("com.zarvel.doxenta");
    registrar().SetDefaultVersion(2, 3);
    registrar().RegisterAll();
    EXPECT_EQ(CallsOf("plain"), (std::vector<Call>{{"plain", "com.zarvel.doxenta", 2, 3}}));
    EXPECT_EQ(CallsOf("twice"), (std::vector<Call>{{"twice", "second.uri", 2, 3}}));
    EXPECT_EQ(CallsOf("versioned"), (std::vector<Call>{{"versioned", "com.zarvel.doxenta", 4, 5}}));
    // The moved-from helper handed over nothing, the one it moved into exactly one record.
    EXPECT_EQ(CallsOf("moved").size(), 1u);
}

TEST_F(QmlTypeRegistrarTest, RegisterAllTwiceRegistersTwiceAndKeepsTheList) {
    QmlTypeRegistrar::Helper(Recording("repeated"));
    registrar().RegisterAll();
    const auto first = Calls();
    registrar().RegisterAll();
    // The number of records depends on which tests ran before, so the second half of the calls is
    // compared with the first instead of with a fixed list.
    ASSERT_EQ(Calls().size(), 2 * first.size());
    EXPECT_EQ(std::vector<Call>(Calls().begin() + first.size(), Calls().end()), first);
    EXPECT_EQ(CallsOf("repeated").size(), 2u);
}

TEST_F(QmlTypeRegistrarTest, UncreatableTypeFailsWithItsReason) {
    registrar().RegisterAll();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The record for this type names only its uri, so the import uses version 1.0, the default
    // from SetUp.
    component.setData("import test.registrar 1.0\nAbstractThing {}\n", QUrl("qrc:/test/Abstract.qml"));
    ASSERT_TRUE(component.isError());
    EXPECT_TRUE(component.errorString().contains("AbstractThingis abstract class"))
        << component.errorString().toStdString();
}

}  // namespace
}  // namespace Zarvel::PDF::QML

#include "QmlTypeRegistrarTests.moc"
