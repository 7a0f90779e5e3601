#include <TestSupport/ReviewProgram.h>
#include <TestSupport/Sandbox.h>

#include <glog/logging.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace Zarvel::Test {

void EnterReviewProgram(int& argc, char** argv) {
    // The sandbox would otherwise choose the tests' offscreen software scene.
    for (const char* variable : {"QT_QPA_PLATFORM", "QT_QUICK_BACKEND"})
        if (std::getenv(variable) == nullptr)
            ::setenv(variable, "", 1);
    Sandbox::Enter();
    for (const char* variable : {"QT_QPA_PLATFORM", "QT_QUICK_BACKEND"})
        if (*std::getenv(variable) == '\0')
            ::unsetenv(variable);
    // The product draws its QML in a QQuickWidget, on the GUI thread; so does the basic loop.
    ::setenv("QSG_RENDER_LOOP", "basic", 0);
    FLAGS_logtostderr = true;
    google::InitGoogleLogging(argv[0]);
    testing::InitGoogleTest(&argc, argv);
}

bool ReviewFailed() { return testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed(); }

void LeaveReviewProgram() {
    google::ShutdownGoogleLogging();
    Sandbox::Leave();
}

}  // namespace Zarvel::Test
