// GoogleTest main for tests of the platform and of the system on top of it:
// the Qt application is made headless before any test runs.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>

#include "platform/testing/testing.h"

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  tlrx_test::InitPlatform();
  const int result = RUN_ALL_TESTS();
  // A clean end, so leak checkers see only what the tests leaked.
  tlrx_test::ResetPlatform();
  delete QCoreApplication::instance();
  return result;
}
