// The link-status strip under the main window (see status_strip.h): a
// QStatusBar with one label, placed in the frame below the client area and
// redrawn from the link's state (serial/link_status.h) at every report.
//
// Sections: the strip's label / the strip widget / the strip under a window.
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QStatusBar>

#include "platform/serial/link_status.h"
#include "platform/status_strip.h"
#include "platform/window/shell_hooks.h"
#include "platform/window/window_shared.h"

namespace {

// ===========================================================================
// The strip's label
// ===========================================================================
// The strip's one line. A text wider than the label is never cut at the
// window's edge: it ends in "…" where it would be cut (the port and the
// state come first, so they stay), and the tooltip then holds it whole.
// It is fitted again whenever the label's width or font changes.
class FittedLabel final : public QLabel {
 public:
  explicit FittedLabel(QWidget* parent) : QLabel(parent) {}
  void setWholeText(const QString& text) {
    whole_ = text;
    fit();
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    fit();
  }
  void changeEvent(QEvent* e) override {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange) fit();
  }

 private:
  void fit() {
    const QString shown = fontMetrics().elidedText(whole_, Qt::ElideRight, contentsRect().width());
    if (shown != text()) setText(shown);
    setToolTip(shown == whole_ ? QString() : whole_);
  }
  QString whole_;
};

bool g_wanted = false;           // ShowLinkStatusStrip was called
HWND g_stripWindow = 0;          // the window that has it
QPointer<FittedLabel> g_label;   // owned by the strip, which the frame owns
bool g_resetHookAdded = false;

void forget() {
  g_wanted = false;
  g_stripWindow = 0;
  g_label.clear();
}

void redraw() {
  if (!g_label.isNull()) g_label->setWholeText(QString::fromStdString(link_status_text()));
}

// ===========================================================================
// The strip widget
// ===========================================================================
// Its label never asks the frame for width: a long reason is shortened,
// not the window made wider.
QStatusBar* makeStrip(QWidget* frame) {
  auto* strip = new QStatusBar(frame);
  strip->setSizeGripEnabled(false);
  strip->setFocusPolicy(Qt::NoFocus);
  auto* label = new FittedLabel(strip);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label->setTextFormat(Qt::PlainText);
  strip->addWidget(label, 1);
  g_label = label;
  return strip;
}

// ===========================================================================
// The strip under a window
// ===========================================================================
// A new top-level window gets the strip when one was asked for and none
// exists; the frame grows by the strip's height.
void attachStrip(PlatformWindow* w) {
  if (!g_wanted || w == nullptr || w->parent != 0 || w->frame == nullptr ||
      platform_window(g_stripWindow) != nullptr) {
    return;
  }
  QStatusBar* strip = makeStrip(w->frame);
  w->statusStrip = strip;
  g_stripWindow = w->hwnd;
  const int height = strip->sizeHint().height();
  w->statusStripHeight = height;
  w->frame->resize(w->frame->width(), w->frame->height() + height);
  strip->show();
  redraw();
}

}   // namespace

void ShowLinkStatusStrip() {
  if (!g_resetHookAdded) {
    platform_add_reset_hook(forget);
    g_resetHookAdded = true;
  }
  g_wanted = true;
  platform_shell_hooks().attachStrip = attachStrip;
  link_status_add_observer(redraw);
}
