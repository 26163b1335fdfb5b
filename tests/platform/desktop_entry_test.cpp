// The desktop entry's name becomes the name Qt gives the windows' app id.
#include <QGuiApplication>

#include "platform/desktop_entry.h"
#include "tests/platform/platform_fixture.h"

namespace {

using DesktopEntry = tlrx_test::PlatformTest;

TEST_F(DesktopEntry, TheNameIsTheWindowsAppId) {
  const QString before = QGuiApplication::desktopFileName();
  for (const char* id : {"org.tellurix.Tellurix", "org.example.Other"}) {
    SetDesktopEntryName(id);
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), id);
  }
  QGuiApplication::setDesktopFileName(before);
}

}   // namespace
