#pragma once

#include <Application/Testing/Testing.h>

// The tests that need no service of the program.
namespace Zarvel::App {

// Forces the preferred use of SSL either way.
class SslTest : public virtual ITest {
public:
    void ApplyOptions(QCommandLineParser& parser) override;
    void OnStart(QCommandLineParser&) override {}
    QList<QCommandLineOption> Options() const override;
};

// Ends the program by a fault some time after the start, for the crash filter.
class SegfaultTest : public virtual ITest {
public:
    explicit SegfaultTest(Testing::Scheduler scheduler);
    void ApplyOptions(QCommandLineParser&) override {}
    void OnStart(QCommandLineParser& parser) override;
    QList<QCommandLineOption> Options() const override;

private:
    Testing::Scheduler scheduler_;
};

}  // namespace Zarvel::App
