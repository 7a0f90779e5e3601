#include "SystemTests.h"

#include "TestOptions.h"

#include <QtUtils/SslUsage.h>

#include <glog/logging.h>

#include <QCommandLineParser>

#include <stdexcept>

namespace Zarvel::App {

namespace {

// Read at run time, so the compiler can neither see that it is null nor turn the store into a
// trap: the kernel delivers the SIGSEGV of a real null write.
int* volatile nullTarget = nullptr;

void WriteToNull() { *nullTarget = 1; }

}  // namespace

void SslTest::ApplyOptions(QCommandLineParser& parser) {
    const bool disable = parser.isSet(TestOptions::SslDisable);
    const bool enable = parser.isSet(TestOptions::SslEnable);
    if (disable && enable) {
        throw std::invalid_argument("Invalid options combination: test-ssl-disable and test-ssl-enable");
    }
    if (disable) {
        Util::SetDefaultSslUsage(false);
        LOG(WARNING) << "Test mode: SSL usage switched off; plain http is never used for hosts other than this machine";
    }
    if (enable) {
        Util::SetDefaultSslUsage(true);
    }
}

QList<QCommandLineOption> SslTest::Options() const { return {TestOptions::SslDisable, TestOptions::SslEnable}; }

SegfaultTest::SegfaultTest(Testing::Scheduler scheduler) : scheduler_(std::move(scheduler)) {}

void SegfaultTest::OnStart(QCommandLineParser& parser) {
    if (!parser.isSet(TestOptions::CrashAfter)) {
        return;
    }
    // Without a context: nothing cancels the crash once it is due.
    scheduler_(parser.value(TestOptions::CrashAfter).toInt(), nullptr, [] { WriteToNull(); });
}

QList<QCommandLineOption> SegfaultTest::Options() const { return {TestOptions::CrashAfter}; }

}  // namespace Zarvel::App
