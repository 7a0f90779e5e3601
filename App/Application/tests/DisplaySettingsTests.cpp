/*
 * Checks how a program settles its DPI policy, Qt platform, Quick renderer and X display around
 * the making of its application object. Parameterised suites feed case rows in through environment
 * variables, arguments and callbacks, then compare the answer with the resulting Qt attribute,
 * backend or variable. Other tests start this executable again on a virtual X server, or talk to
 * one over xcb, for effects one process cannot show. Variables, Qt attributes and the scene graph
 * backend belong to the whole process, so fixtures and scope objects put them back.
 */
#include <Application/DisplaySettings.h>

#include "HighDpiFix.h"
#include "SoftwareGraphics.h"
#include "TestApplication.h"

#include <TestSupport/ScopedEnvironment.h>
#include <TestSupport/TempDir.h>
#include <TestSupport/VirtualDisplay.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSignalSpy>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Zarvel::App;

// Owned by the test, so it can still be read after HighDpiFix has destroyed the loader. calledWith
// is optional because 0 is a real argument: empty means the function was not called.
struct LibraryLog {
    std::vector<std::string> opened;
    std::vector<std::string> looked;
    std::optional<int> calledWith;
    bool released = false;
};

// SetProcessDpiAwareness is reached through a plain function pointer that carries no context, so
// its log comes through a global. It must point at a live LibraryLog before the function can be
// called.
LibraryLog* g_log = nullptr;

long SetProcessDpiAwareness(int value) {
    g_log->calledWith = value;
    return 0;
}

// A loader that finds "Shcore.dll" with its function, or nothing at all.
class FakeLibrary : public ISystemLibrary {
public:
    FakeLibrary(LibraryLog& log, bool present) : log_(log), present_(present) {}
    ~FakeLibrary() override { log_.released = true; }
    bool OpenSystem(const std::string& fileName) override {
        // Logged before the answer is known, so a failed attempt shows too: the Missing case
        // expects Shcore.dll here although the open returns false.
        log_.opened.push_back(fileName);
        return present_;
    }
    void* GetProc(const std::string& name) override {
        log_.looked.push_back(name);
        return present_ ? reinterpret_cast<void*>(&SetProcessDpiAwareness) : nullptr;
    }

private:
    LibraryLog& log_;
    bool present_;
};

// opens says whether the loader should be asked for the library, not whether that succeeds; the
// list of opened files is compared only for the fake loaders. scalingAttribute is the state
// expected after the call.
struct DpiCase {
    const char* name;
    const char* policy;  // null: unset
    enum Loader { Real, Missing, Present } loader;
    bool opens;
    bool scalingAttribute;
};

void PrintTo(const DpiCase& c, std::ostream* out) { *out << c.name; }

// Each case starts from a fresh process's state (no policy variable, Qt's scaling attribute
// off) and puts back what it changed, so the cases also pass in one process.
class HighDpiFixTest : public ::testing::TestWithParam<DpiCase> {
protected:
    void SetUp() override {
        // A later setenv may invalidate the pointer from getenv, so the text is copied. The
        // optional keeps an unset variable apart from an empty one, and TearDown restores either
        // as it was.
        const char* policy = std::getenv("ZARVEL_DPI_POLICY");
        savedPolicy_ = policy ? std::optional<std::string>(policy) : std::nullopt;
        savedScaling_ = QCoreApplication::testAttribute(Qt::AA_EnableHighDpiScaling);
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, false);
    }
    void TearDown() override {
        if (savedPolicy_) {
            ::setenv("ZARVEL_DPI_POLICY", savedPolicy_->c_str(), 1);
        } else {
            ::unsetenv("ZARVEL_DPI_POLICY");
        }
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, savedScaling_);
    }

private:
    std::optional<std::string> savedPolicy_;
    bool savedScaling_ = false;
};

// Checks the choice from both ends: what the loader was asked, and what Qt's attribute became.
// With the policy unset and the function found, the log holds Shcore.dll, the lookup and the
// argument 0, and scaling stays off. With the library missing there is no call and scaling goes
// on.
TEST_P(HighDpiFixTest, ChoosesTheDpiPolicy) {
    const DpiCase& c = GetParam();
    if (c.policy) {
        ::setenv("ZARVEL_DPI_POLICY", c.policy, 1);
    } else {
        ::unsetenv("ZARVEL_DPI_POLICY");
    }
    LibraryLog log;
    g_log = &log;
    if (c.loader == DpiCase::Real) {
        HighDpiFix();
    } else {
        HighDpiFix(std::make_unique<FakeLibrary>(log, c.loader == DpiCase::Present));
        // The loader was moved into the call, so it must be gone by now; a HighDpiFix that stored
        // it would leave the flag false.
        EXPECT_TRUE(log.released);
        EXPECT_EQ(log.opened, c.opens ? std::vector<std::string>{"Shcore.dll"} : std::vector<std::string>{});
    }
    if (c.loader == DpiCase::Present && c.opens) {
        EXPECT_EQ(log.looked, std::vector<std::string>{"SetProcessDpiAwareness"});
        EXPECT_EQ(log.calledWith, std::optional<int>(0));
    } else {
        EXPECT_FALSE(log.calledWith.has_value());
    }
    EXPECT_EQ(QCoreApplication::testAttribute(Qt::AA_EnableHighDpiScaling), c.scalingAttribute);
    // log is about to go out of scope, and the global must not keep its address.
    g_log = nullptr;
}

// The names become test names, so they must be unique and free of spaces. The policy is
// case-sensitive: "noscale" takes the same path as an unset variable and ends with scaling on.
INSTANTIATE_TEST_SUITE_P(
    Cases, HighDpiFixTest,
    ::testing::Values(DpiCase{"NoScaleKeepsQtDefaults", "NOSCALE", DpiCase::Present, false, false},
                      DpiCase{"NoScaleWithTheRealLoader", "NOSCALE", DpiCase::Real, false, false},
                      DpiCase{"UnsetFallsBackToQtScaling", nullptr, DpiCase::Real, true, true},
                      DpiCase{"LowerCaseIsNoNoScale", "noscale", DpiCase::Real, true, true},
                      DpiCase{"MissingFunctionFallsBack", "", DpiCase::Missing, true, true},
                      DpiCase{"FunctionFoundMakesTheProcessUnaware", nullptr, DpiCase::Present, true, false}),
    [](const ::testing::TestParamInfo<DpiCase>& info) { return std::string(info.param.name); });

// The attribute belongs to the process, so the first check needs a process in which nothing has
// turned desktop OpenGL on yet.
TEST(DisplaySettingsTest, UseDesktopOpenGL) {
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_UseDesktopOpenGL));
    UseDesktopOpenGL();
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_UseDesktopOpenGL));
}

TEST(DisplaySettingsTest, DriverMessagesEndInTheLink) {
    const QString link = "https://example.test/driver?a=1&b=2";
    EXPECT_TRUE(GetGPUUnsupportedDriverMessage(link).endsWith(
        "<br><br><a href=\"" + link + "\" style=\"\">Download Driver</a>"));

    // The link style is a property of the application object, so the object must exist before it
    // can be set. Without the property the style attribute is there but empty.
    QCoreApplication app(Zarvel::App::Testing::g_argc, Zarvel::App::Testing::g_argv);
    const QString plain = GetGPUNeedSetupDriverMessage(link);
    EXPECT_TRUE(plain.startsWith("NVIDIA<sup>&reg;</sup> CUDA&#8482; acceleration has been disabled"));
    EXPECT_TRUE(plain.endsWith("<a href=\"" + link + "\" style=\"\">Detailed Instructions</a>")) << plain.toStdString();
    app.setProperty("linkStyle", "color: #4f8ac9;");
    EXPECT_TRUE(GetGPUNeedSetupDriverMessage(link).endsWith(
        "<a href=\"" + link + "\" style=\"color: #4f8ac9;\">Detailed Instructions</a>"));
}

// Sets each variable named, or unsets it for null, for one scope.
std::vector<std::unique_ptr<Zarvel::Test::ScopedEnvironment>> Environment(
    const std::vector<std::pair<const char*, const char*>>& variables) {
    // The caller must store the returned vector: discarding it would end the scopes before the
    // code under test reads the variables.
    std::vector<std::unique_ptr<Zarvel::Test::ScopedEnvironment>> scopes;
    for (const auto& [name, value] : variables) {
        // A null value gets a scope object too, made before qunsetenv, so that the variable is in
        // its care when it is removed. Setting it to empty would not be the same as unsetting it.
        scopes.push_back(std::make_unique<Zarvel::Test::ScopedEnvironment>(name, value ? value : ""));
        if (!value) {
            qunsetenv(name);
        }
    }
    return scopes;
}

// Plugins that Qt could load here: xcb and offscreen, and Wayland where installed says so.
PlatformCheck Installed(bool wayland) {
    // The flag is captured by value because the predicate is used after this function returns. The
    // prefix accepts both wayland and wayland-egl.
    return [wayland](const QString& name) {
        return name == "xcb" || name == "offscreen" || (wayland && name.startsWith("wayland"));
    };
}

struct PlatformCase {
    const char* name;
    QStringList arguments;
    const char* platform;     // QT_QPA_PLATFORM; null: unset
    const char* sessionType;  // XDG_SESSION_TYPE
    const char* desktop;      // XDG_CURRENT_DESKTOP
    bool waylandUsable;
    const char* expected;
};

void PrintTo(const PlatformCase& c, std::ostream* out) { *out << c.name; }

class PlatformChoiceTest : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformChoiceTest, FollowsQtsOwnOrder) {
    const PlatformCase& c = GetParam();
    // XDG_SESSION_DESKTOP is unset in every case so that the desktop running the tests cannot sway
    // the answer.
    const auto environment = Environment({{"QT_QPA_PLATFORM", c.platform},
                                          {"XDG_SESSION_TYPE", c.sessionType},
                                          {"XDG_CURRENT_DESKTOP", c.desktop},
                                          {"XDG_SESSION_DESKTOP", nullptr}});
    EXPECT_EQ(PlatformQtWillUse(c.arguments, Installed(c.waylandUsable)), QString(c.expected));
}

// The argument wins over QT_QPA_PLATFORM, that over the session type, and xcb is the default. For
// wayland-egl;xcb without a Wayland plugin the first entry is refused and xcb taken; xcb:nograb
// loses the part after its colon. The GNOME in ubuntu:GNOME turns a Wayland session to xcb.
// Installed does not accept eglfs and nothing replaces it, so that answer is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformChoiceTest,
    ::testing::Values(
        PlatformCase{"Default", {}, nullptr, nullptr, nullptr, true, "xcb"},
        PlatformCase{"X11Session", {}, nullptr, "x11", "KDE", true, "xcb"},
        PlatformCase{"WaylandSession", {}, nullptr, "wayland", "KDE", true, "wayland"},
        PlatformCase{"WaylandSessionWithoutItsPlugin", {}, nullptr, "wayland", "KDE", false, "xcb"},
        PlatformCase{"WaylandSessionOnGnome", {}, nullptr, "wayland", "ubuntu:GNOME", true, "xcb"},
        PlatformCase{"TheEnvironmentOverTheSession", {}, "xcb", "wayland", "KDE", true, "xcb"},
        PlatformCase{"AListTakesTheFirstUsable", {}, "wayland-egl;xcb", nullptr, nullptr, false, "xcb"},
        PlatformCase{"PluginOptionsAfterAColon", {}, "xcb:nograb", nullptr, nullptr, true, "xcb"},
        PlatformCase{"TheArgumentOverTheEnvironment", {"-platform", "offscreen", "a.pdf"}, "xcb", nullptr, nullptr,
                     true, "offscreen"},
        PlatformCase{"TheArgumentWithTwoDashes", {"--platform", "wayland"}, nullptr, nullptr, nullptr, true,
                     "wayland"},
        PlatformCase{"AFileAfterTheEndOfOptions", {"--", "-platform", "offscreen"}, nullptr, nullptr, nullptr, true,
                     "xcb"},
        PlatformCase{"NothingUsable", {}, "eglfs", nullptr, nullptr, true, ""}),
    [](const ::testing::TestParamInfo<PlatformCase>& info) { return std::string(info.param.name); });

// asked and software are separate expectations, as the probe may be asked and still report direct
// rendering. Cases that expect no question hold SoftwareOnly ready, so a probe asked by mistake
// could change the outcome too.
struct GraphicsCase {
    const char* name;
    const char* backend;        // QT_QUICK_BACKEND; null: unset
    const char* glIntegration;  // QT_XCB_GL_INTEGRATION
    const char* platform;       // QT_QPA_PLATFORM
    const char* sessionType;    // XDG_SESSION_TYPE
    const char* display;        // DISPLAY
    OpenGLRendering rendering;  // what the probe says
    bool asked;
    bool software;
};

void PrintTo(const GraphicsCase& c, std::ostream* out) { *out << c.name; }

// Qt's default backend comes back after each case.
class SoftwareGraphicsTest : public ::testing::TestWithParam<GraphicsCase> {
protected:
    void TearDown() override { QQuickWindow::setSceneGraphBackend(QString()); }
};

// Covers the decision and its two outputs, the scene graph backend and QT_XCB_GL_INTEGRATION. For
// DISPLAY :7 and the answer SoftwareOnly they become software and none; for Direct the backend
// stays empty and the variable unset.
TEST_P(SoftwareGraphicsTest, DrawsInSoftwareOnlyWhereTheDisplayCannotRenderOpenGL) {
    const GraphicsCase& c = GetParam();
    const auto environment = Environment({{"QT_QUICK_BACKEND", c.backend},
                                          {"QT_XCB_GL_INTEGRATION", c.glIntegration},
                                          {"QT_QPA_PLATFORM", c.platform},
                                          {"XDG_SESSION_TYPE", c.sessionType},
                                          {"XDG_CURRENT_DESKTOP", nullptr},
                                          {"XDG_SESSION_DESKTOP", nullptr},
                                          {"DISPLAY", c.display}});
    bool asked = false;
    const bool software = UseSoftwareGraphicsWhereOpenGLIsSoftware({}, Installed(true), [&] {
        asked = true;
        return c.rendering;
    });
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(software, c.software);
    EXPECT_EQ(QQuickWindow::sceneGraphBackend(), c.software ? QString("software") : QString());
    // A null glIntegration makes an empty QByteArray, which equals what qgetenv gives for an unset
    // variable. A value set by the user, such as xcb_egl, must come back unchanged.
    EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray(c.software ? "none" : c.glIntegration));
    if (c.software) {
        // Read by the platform the application object makes; programs started later do not inherit it.
        int argc = 3;
        // Qt may edit argv and keeps a reference to argc, so both need writable storage that
        // outlives the application object.
        char arg0[] = "test", arg1[] = "-platform", arg2[] = "offscreen";
        char* argv[] = {arg0, arg1, arg2, nullptr};
        QGuiApplication app(argc, argv);
        EXPECT_FALSE(qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));
    }
}

// What the user has settled ends the matter before the probe: opengl as backend, or xcb_egl as
// integration. So does a platform other than xcb, named or implied by a Wayland session even when
// DISPLAY is set, and so does a missing DISPLAY.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoftwareGraphicsTest,
    ::testing::Values(
        GraphicsCase{"SoftwareOnlyDisplay", nullptr, nullptr, nullptr, nullptr, ":7", OpenGLRendering::SoftwareOnly,
                     true, true},
        GraphicsCase{"XcbNamedByTheUser", nullptr, nullptr, "xcb", nullptr, ":7", OpenGLRendering::SoftwareOnly, true,
                     true},
        GraphicsCase{"DirectRenderingKeepsOpenGL", nullptr, nullptr, nullptr, nullptr, ":7", OpenGLRendering::Direct,
                     true, false},
        GraphicsCase{"TheUsersBackendHolds", "opengl", nullptr, nullptr, nullptr, ":7", OpenGLRendering::SoftwareOnly,
                     false, false},
        GraphicsCase{"TheUsersGlIntegrationHolds", nullptr, "xcb_egl", nullptr, nullptr, ":7",
                     OpenGLRendering::SoftwareOnly, false, false},
        GraphicsCase{"AnotherPlatform", nullptr, nullptr, "wayland", nullptr, ":7", OpenGLRendering::SoftwareOnly,
                     false, false},
        GraphicsCase{"AWaylandSessionWithXwayland", nullptr, nullptr, nullptr, "wayland", ":7",
                     OpenGLRendering::SoftwareOnly, false, false},
        GraphicsCase{"NoDisplay", nullptr, nullptr, nullptr, nullptr, nullptr, OpenGLRendering::SoftwareOnly, false,
                     false}),
    [](const ::testing::TestParamInfo<GraphicsCase>& info) { return std::string(info.param.name); });

// Run again as a helper on a real X server: makes the program's renderer choice, draws a Quick
// scene in a widget as a document tab does, then prints what OpenGL drivers it has loaded.
TEST(SoftwareGraphicsHelper, DrawsAScene) {
    if (qEnvironmentVariableIsEmpty("FOLVANE_GRAPHICS_HELPER")) {
        GTEST_SKIP() << "runs only as a helper process";
    }
    int argc = 1;
    char arg0[] = "helper";
    char* argv[] = {arg0, nullptr};
    // Must come before QApplication, whose construction makes the platform and reads the variable
    // this call may set.
    UseSoftwareGraphicsWhereOpenGLIsSoftware(argc, argv);
    QApplication app(argc, argv);
    Zarvel::Test::TempDir folder;
    QFile scene(folder.path() + "/Scene.qml");
    ASSERT_TRUE(scene.open(QIODevice::WriteOnly));
    scene.write("import QtQuick 2.0\nRectangle { width: 200; height: 100; color: \"red\" }\n");
    scene.close();
    QQuickWidget widget;
    widget.setSource(QUrl::fromLocalFile(scene.fileName()));
    QSignalSpy drawn(widget.quickWindow(), &QQuickWindow::afterRendering);
    widget.show();
    // The wait runs the event loop so that the widget can paint, for ten seconds at most. The
    // memory map is read after a frame because OpenGL drivers load on demand.
    ASSERT_TRUE(drawn.wait(10000));
    std::printf("drew\nintegration variable %s\n", qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION") ? "set" : "gone");
    QFile maps("/proc/self/maps");
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    std::set<QByteArray> drivers;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // Mesa's and NVIDIA's GLX drivers, and the DRI drivers (swrast for Xvfb) they load.
        if (line.contains("libGLX_") || line.contains("_dri.so") || line.contains("libEGL_")) {
            // The path is the last field of a maps line. A library is mapped in several segments
            // under one path, which the set folds into one entry.
            drivers.insert(line.mid(line.lastIndexOf(' ') + 1));
        }
    }
    for (const QByteArray& driver : drivers) {
        std::printf("driver %s\n", driver.constData());
    }
    // Output to a pipe is buffered; flushing here hands it over before the application object is
    // torn down.
    std::fflush(stdout);
}

// The variable that keeps Qt's xcb platform from OpenGL is read only when the platform is made:
// on an X server without direct rendering no OpenGL driver may load at all.
TEST(DisplaySettingsTest, OnAnXServerWithoutDirectRenderingNoOpenGLDriverLoads) {
    QCoreApplication app(Zarvel::App::Testing::g_argc, Zarvel::App::Testing::g_argv);
    Zarvel::Test::VirtualDisplay display;
    ASSERT_TRUE(display.Start()) << "Xvfb did not start";
    // Starts this same executable, filtered to the helper test, and returns its output. Each run
    // needs its own process because a driver loaded once may stay mapped and blur the next result.
    const auto run = [&](const QByteArray& glIntegration) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An inherited platform, backend or Wayland session could settle the helper's choice
        // before the virtual display is looked at.
        for (const char* name : {"QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "QT_XCB_GL_INTEGRATION", "XDG_SESSION_TYPE",
                                 "WAYLAND_DISPLAY"}) {
            environment.remove(name);
        }
        environment.insert("DISPLAY", display.Name());
        environment.insert("FOLVANE_GRAPHICS_HELPER", "1");
        if (!glIntegration.isEmpty()) {
            environment.insert("QT_XCB_GL_INTEGRATION", glIntegration);
        }
        QProcess helper;
        helper.setProcessEnvironment(environment);
        helper.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SoftwareGraphicsHelper.*"});
        EXPECT_TRUE(helper.waitForFinished(60000));
        const QByteArray output = helper.readAllStandardOutput();
        // A helper that crashed or skipped would print no driver lines either, so the drawn scene
        // has to be proved first.
        EXPECT_TRUE(output.contains("drew\n")) << output.toStdString() << helper.readAllStandardError().toStdString();
        return output;
    };
    const QByteArray chosen = run(QByteArray());
    EXPECT_TRUE(chosen.contains("integration variable gone"));
    EXPECT_FALSE(chosen.contains("driver ")) << chosen.toStdString();
    // With OpenGL kept by the user, the same scene does load a driver, as the check can see.
    const QByteArray kept = run("xcb_glx");
    EXPECT_TRUE(kept.contains("driver ")) << kept.toStdString();
}

// Qt Quick ends the program at its first scene where no OpenGL context can be made: a platform
// without one draws in software.
TEST(DisplaySettingsTest, APlatformWithoutOpenGLDrawsInSoftware) {
    for (const char* platform : {"offscreen", "minimal"}) {
        SCOPED_TRACE(platform);
        const auto environment = Environment({{"QT_QUICK_BACKEND", nullptr}, {"QT_QPA_PLATFORM", nullptr}});
        // The answer Direct shows that the software backend found below does not come from the
        // probe. The backend is still the default after this call and changes once the application
        // object exists.
        UseSoftwareGraphicsWhereOpenGLIsSoftware({"-platform", platform}, Installed(true),
                                                 [] { return OpenGLRendering::Direct; });
        EXPECT_EQ(QQuickWindow::sceneGraphBackend(), QString());
        int argc = 3;
        char arg0[] = "test", arg1[] = "-platform";
        std::string name = platform;
        char* argv[] = {arg0, arg1, name.data(), nullptr};
        {
            // The inner scope destroys the object before the backend is reset and the next
            // platform makes another, as Qt allows one application object at a time.
            QGuiApplication app(argc, argv);
            EXPECT_EQ(QQuickWindow::sceneGraphBackend(), QString("software"));
        }
        QQuickWindow::setSceneGraphBackend(QString());
    }
}

// Leaves a property on the root window and goes; false when the display cannot be reached.
bool MarkRootWindow(const QByteArray& display, const char* mark) {
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    // xcb_connect returns an object even when it fails, so failure is read here and xcb_disconnect
    // is due on both paths.
    bool done = xcb_connection_has_error(connection) == 0;
    if (done) {
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(mark)), mark), nullptr);
        done = atom != nullptr;
        if (atom) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
            // Stores one 8-bit item. The request has no reply and may wait in xcb's buffer; the
            // focus query after it forces a flush, and since the server handles a client's
            // requests in order, its reply means the property is stored before the disconnect.
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_STRING, 8, 1, "1");
            free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));  // done by then
        }
        free(atom);
    }
    xcb_disconnect(connection);
    return done;
}

// Whether the root window still holds that property, asked by a client that then goes.
bool RootWindowMarked(const QByteArray& display, const char* mark) {
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    bool marked = false;
    if (xcb_connection_has_error(connection) == 0) {
        // The 1 asks for an existing atom only. After a reset the server no longer knows the name
        // and answers XCB_ATOM_NONE, so the function returns false without creating it.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(mark)), mark), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
            // The 0 before root leaves the property in place, so the question can be repeated. The
            // mark is one byte, hence the length compared below.
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_STRING, 0, 1), nullptr);
            marked = property && xcb_get_property_value_length(property) == 1;
            free(property);
        }
        free(atom);
    }
    xcb_disconnect(connection);
    return marked;
}

// An X server with no other client resets when its last client goes, forgetting what clients
// left on it, and a connection made meanwhile waits or is refused (Qt then ends the program): the
// check's connection keeps such a server from resetting until the application object has its own.
TEST(DisplaySettingsTest, TheDisplayCheckKeepsABareServerFromResettingUntilReleased) {
    QCoreApplication app(Zarvel::App::Testing::g_argc, Zarvel::App::Testing::g_argv);
    Zarvel::Test::VirtualDisplay display;
    ASSERT_TRUE(display.Start()) << "Xvfb did not start";
    const QByteArray name = display.Name().toLocal8Bit();
    const Zarvel::Test::ScopedEnvironment platform("QT_QPA_PLATFORM", "xcb");
    int argc = 3;
    char arg0[] = "test", arg1[] = "-display";
    std::string displayName = name.toStdString();
    char* argv[] = {arg0, arg1, displayName.data(), nullptr};
    // An empty string means the display was reached. This must precede the mark: MarkRootWindow's
    // client goes at once, and with no other client the server would reset and lose the property.
    ASSERT_EQ(UnreachableXDisplay(argc, argv), QString());
    ASSERT_TRUE(MarkRootWindow(name, "FOLVANE_CHECK_MARK"));
    // Every client here is the server's last one but the check's: each goes without a reset.
    for (int round = 0; round < 3; ++round)
        EXPECT_TRUE(RootWindowMarked(name, "FOLVANE_CHECK_MARK")) << "round " << round;
    ReleaseDisplayCheck();
    ReleaseDisplayCheck();  // once is enough
}

TEST(DisplaySettingsTest, ADisplayThatCannotBeReachedKeepsOpenGL) {
    // No server is expected at this display number. A failed connection counts as Direct, so it
    // does not by itself turn drawing to software.
    const Zarvel::Test::ScopedEnvironment display("DISPLAY", ":65000");
    EXPECT_EQ(ProbeXDisplay(), OpenGLRendering::Direct);
}

}  // namespace
