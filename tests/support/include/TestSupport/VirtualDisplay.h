#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace Zarvel::Test {

// An X server of its own (Xvfb, a 1600x1000 screen) on a display number it picks itself, with a
// window manager if asked; they end with the object.
class VirtualDisplay {
public:
    enum class Root { White, Black };

    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // False when Xvfb cannot be started or names no display within 10 s.
    bool Start(Root root = Root::White);
    // Starts openbox on the display and waits, up to 10 s, until it manages windows (it names
    // itself on the root window); false when it cannot be started or does not come up.
    bool StartWindowManager();
    static bool WindowManagerInstalled();
    // ":N" once started.
    QString Name() const { return name_; }

    // Runs this test program again on the display (the xcb platform, FOLVANE_X_HELPER=1), with
    // the arguments (a --gtest_filter); its exit code, -1 when it did not end in time, and what
    // it wrote.
    int RunHelper(const QStringList& arguments, QByteArray& output, int timeoutMs) const;
    // Runs the current test alone in such a helper; true when it passed there.
    bool RunCurrentTest(QByteArray& output, int timeoutMs) const;
    // This program is such a helper run.
    static bool InHelper();

private:
    QProcess process_;
    QProcess windowManager_;
    QString name_;
};

}  // namespace Zarvel::Test
