// One main for every test program; FOLVANE_TEST_MAIN picks the application object.
#include <TestSupport/Sandbox.h>

#include <glog/logging.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

bool onlyListing(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (onlyListing(argc, argv)) {
        testing::InitGoogleMock(&argc, argv);
        return RUN_ALL_TESTS();
    }
    Zarvel::Test::Sandbox::Enter();

    FLAGS_logtostderr = true;
    if (const char* level = std::getenv("GLOG_v")) {
        FLAGS_v = std::atoi(level);
    }
    google::InitGoogleLogging(argv[0]);
    testing::InitGoogleMock(&argc, argv);

    int result = 0;
    {
#if FOLVANE_TEST_MAIN == 2
        QApplication app(argc, argv);
#elif FOLVANE_TEST_MAIN == 1
        QCoreApplication app(argc, argv);
#endif
        result = RUN_ALL_TESTS();
    }
    google::ShutdownGoogleLogging();
    Zarvel::Test::Sandbox::Leave();
    return result;
}
