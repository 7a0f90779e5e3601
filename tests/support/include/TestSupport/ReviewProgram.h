#pragma once

namespace Zarvel::Test {

// The start and end of a review snapshot program: a test sandbox that keeps the display's
// platform and OpenGL scene (so that the graphical effects draw), the basic render loop, glog to
// stderr, and gtest's assertions (which the test harnesses report through) initialised.
void EnterReviewProgram(int& argc, char** argv);
// Whether any gtest assertion outside a test failed.
bool ReviewFailed();
void LeaveReviewProgram();

}  // namespace Zarvel::Test
