// A display that cannot be opened, or a platform plugin that is not there:
// one line a user can act on, and exit status 1, instead of Qt's abort and
// its advice to reinstall.
#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/diagnostics.h"
#include "platform/shell/startup.h"

namespace {

constexpr int kNoDisplayStatus = 1;
constexpr char kAdvice[] = "; run it in a desktop session, or under xvfb-run";
// What Qt says, before its fatal line, of a plugin name it has no plugin
// for; and how its fatal line lists the ones it has.
constexpr char kNoPlugin[] = "Could not find the Qt platform plugin \"";
constexpr char kAvailable[] = "Available platform plugins are: ";
constexpr char kPluginPrefix[] = "libq";   // libqxcb.so holds the plugin "xcb"

struct Held {
  QtMsgType type;
  QString text;   // the context is not kept: it points into Qt's own frames
};

QtMessageHandler g_previous = nullptr;
bool g_expecting = false;
std::vector<Held> g_held;

std::string displayName() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (display != nullptr && display[0] != '\0') return std::string("\"") + display + "\"";
  if (wayland != nullptr && wayland[0] != '\0') return std::string("\"") + wayland + "\"";
  return "(DISPLAY is not set)";
}

// The plugin name Qt found no plugin for, or "" when it found the plugin
// (the display itself failed).
QString missingPlugin() {
  for (const Held& h : g_held) {
    const qsizetype at = h.text.indexOf(QLatin1String(kNoPlugin));
    if (at < 0) continue;
    const qsizetype from = at + qsizetype(sizeof kNoPlugin) - 1;
    const qsizetype to = h.text.indexOf(QLatin1Char('"'), from);
    if (to > from) return h.text.mid(from, to - from);
  }
  return {};
}

// The plugins there are: from Qt's own fatal line, or else the files of
// its platforms folder.
QString availablePlugins(const QString& fatal) {
  const qsizetype at = fatal.indexOf(QLatin1String(kAvailable));
  if (at >= 0) {
    QString list =
        fatal.mid(at + qsizetype(sizeof kAvailable) - 1).section(QLatin1Char('\n'), 0, 0);
    list = list.trimmed();
    if (list.endsWith(QLatin1Char('.'))) list.chop(1);
    if (!list.isEmpty()) return list;
  }
  const QDir dir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
  QStringList names;
  for (const QString& file : dir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name)) {
    QString name = file.section(QLatin1Char('.'), 0, 0);
    if (name.startsWith(QLatin1String(kPluginPrefix)))
      name.remove(0, qsizetype(sizeof kPluginPrefix) - 1);
    names << name;
  }
  return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

void whileStarting(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) {
    const QString plugin = missingPlugin();
    if (!plugin.isEmpty()) {
      platform_diagnose(
          "the Qt platform plugin \"" + plugin.toStdString() +
          "\" is not available; the available ones are: " + availablePlugins(text).toStdString() +
          " (-platform NAME or QT_QPA_PLATFORM)");
    } else {
      platform_diagnose("cannot open the display " + displayName() + kAdvice);
    }
    std::_Exit(kNoDisplayStatus);   // Qt is half made: nothing of it may run down
  }
  g_held.push_back({type, text});
}

}   // namespace

void platform_expect_display() {
  if (g_expecting) return;
  g_expecting = true;
  g_previous = qInstallMessageHandler(whileStarting);
}

void platform_display_opened() {
  if (!g_expecting) return;
  g_expecting = false;
  qInstallMessageHandler(g_previous);
  const QMessageLogContext none;
  for (const Held& h : g_held) qt_message_output(h.type, none, h.text);
  g_held.clear();
}
