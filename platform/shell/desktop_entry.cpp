// The desktop entry's name for the windows' app id (desktop_entry.h).
#include "platform/desktop_entry.h"

#include <QGuiApplication>
#include <QString>

void SetDesktopEntryName(const char* id) {
  QGuiApplication::setDesktopFileName(QString::fromUtf8(id));
}
