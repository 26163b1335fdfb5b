// The controls of a dialog: one real Qt widget per template row (label,
// group box, line, icon, drop-down list, push button), placed by converting
// dialog units with the dialog's base units, each also a child window with
// its control id; and the control procedure that answers the combo box
// messages.
//
// Sections: placing / making the widgets / building a template / text /
// the control procedure.
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <vector>

#include "platform/gdi.h"
#include "platform/menus.h"
#include "platform/messages.h"
#include "platform/window/dialog_impl.h"
#include "platform/windows.h"

namespace {

constexpr WORD kBnClicked = 0;
constexpr LONG kStaticAlignMask = 0x03;   // SS_LEFT / SS_CENTER / SS_RIGHT
constexpr int kDialogUnitsPerBaseX = 4;
constexpr int kDialogUnitsPerBaseY = 8;
constexpr int kMinLineThickness = 2;   // a sunken line needs two pixel rows

// ===========================================================================
// Placing: dialog units to logical pixels
// ===========================================================================
QRect placeOf(const RunningDialog& d, const DLGITEMROW& row) {
  return QRect(MulDiv(row.x, d.baseX, kDialogUnitsPerBaseX),
               MulDiv(row.y, d.baseY, kDialogUnitsPerBaseY),
               MulDiv(std::max<int>(row.cx, 0), d.baseX, kDialogUnitsPerBaseX),
               MulDiv(std::max<int>(row.cy, 0), d.baseY, kDialogUnitsPerBaseY));
}

// Kinds that take the focus from the Tab key unless the row says otherwise:
// the resource script gives them WS_TABSTOP by default.
bool takesFocus(DialogItemKind kind) {
  return kind == DLGITEM_COMBOBOX || kind == DLGITEM_PUSHBUTTON || kind == DLGITEM_DEFPUSHBUTTON;
}

// ===========================================================================
// Making the widgets
// ===========================================================================

// Control focus as Qt reports it becomes the window focus, so GetFocus
// names the control, as on the old system.
class ControlFocusFilter final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
      const HWND h = platform_hwnd_of(static_cast<QWidget*>(watched));
      if (h != 0 && e->type() == QEvent::FocusIn) platform_qt_focus_in(h);
      if (h != 0 && e->type() == QEvent::FocusOut) platform_qt_focus_out(h);
    }
    return false;
  }
};

ControlFocusFilter* focusFilter() {
  static auto* filter = new ControlFocusFilter();
  return filter;
}

Qt::Alignment labelAlignment(LONG style) {
  switch (style & kStaticAlignMask) {
    case SS_CENTER: return Qt::AlignHCenter | Qt::AlignTop;
    case SS_RIGHT: return Qt::AlignRight | Qt::AlignTop;
    default: return Qt::AlignLeft | Qt::AlignTop;
  }
}

QString textOf(const DLGITEMROW& row) {
  return (row.text != nullptr && !IS_INTRESOURCE(row.text)) ? QString::fromLatin1(row.text)
                                                            : QString();
}

// The icon an icon control shows: the one its text names
// (MAKEINTRESOURCE), else the owner's class icon.
QPixmap iconFor(const RunningDialog& d, const DLGITEMROW& row) {
  HICON icon = 0;
  if (row.text != nullptr && IS_INTRESOURCE(row.text)) icon = LoadIcon(0, row.text);
  if (icon == 0) {
    if (PlatformWindow* owner = platform_window(d.owner); owner != nullptr && owner->cls != nullptr)
      icon = owner->cls->wc.hIcon;
  }
  const QImage image = platform_icon_image(icon);
  return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QWidget* makeWidget(const RunningDialog& d, const DLGITEMROW& row, QWidget* parent, QRect* place) {
  const QString text = textOf(row);
  switch (row.kind) {
    case DLGITEM_GROUPBOX: return new QGroupBox(text, parent);
    case DLGITEM_TEXT: {
      auto* label = new QLabel(parent);
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      label->setAlignment(labelAlignment(row.style));
      label->setText(platform_without_mnemonic(text));   // until it has a buddy
      return label;
    }
    case DLGITEM_FRAME: {
      auto* line = new QFrame(parent);
      const bool across = place->width() >= place->height();
      line->setFrameShape(across ? QFrame::HLine : QFrame::VLine);
      line->setFrameShadow(QFrame::Sunken);
      if (across) place->setHeight(std::max(place->height(), kMinLineThickness));
      else place->setWidth(std::max(place->width(), kMinLineThickness));
      return line;
    }
    case DLGITEM_ICON: {
      auto* label = new QLabel(parent);
      const QPixmap pixmap = iconFor(d, row);
      if (!pixmap.isNull()) {
        label->setPixmap(pixmap);
        place->setSize(pixmap.size());   // an icon control fits its icon
      }
      return label;
    }
    case DLGITEM_COMBOBOX: {
      auto* combo = new QComboBox(parent);
      // The template's height is the dropped list's; the box itself is as
      // tall as its font needs.
      combo->setFont(d.font);
      place->setHeight(combo->sizeHint().height());
      return combo;
    }
    case DLGITEM_PUSHBUTTON:
    case DLGITEM_DEFPUSHBUTTON: {
      auto* button = new QPushButton(text, parent);
      button->setAutoDefault(true);   // Enter presses the focused button
      button->setDefault(row.kind == DLGITEM_DEFPUSHBUTTON);
      return button;
    }
  }
  return new QWidget(parent);
}

void connectSignals(HWND hDlg, HWND hCtl, const DLGITEMROW& row, QWidget* widget) {
  const auto id = static_cast<WPARAM>(row.id);
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    QObject::connect(button, &QPushButton::clicked, button, [hDlg, hCtl, id]() {
      PostMessage(hDlg, WM_COMMAND, id, MAKELPARAM(hCtl, kBnClicked));
    });
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // A drop-down list's window text is its selected string.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [hCtl, combo](int) {
      if (PlatformWindow* w = platform_window(hCtl))
        w->title = combo->currentText().toLatin1().toStdString();
    });
  }
}

}   // namespace

// ===========================================================================
// Building a template
// ===========================================================================
HWND platform_build_controls(RunningDialog* d) {
  PlatformWindow* dialog = platform_window(d->hwnd);
  if (dialog == nullptr || d->tmpl == nullptr || d->tmpl->items == nullptr) return 0;
  HWND firstFocus = 0;
  std::vector<std::pair<HWND, QLabel*>> labels;   // waiting for their buddy
  for (int i = 0; i < d->tmpl->count; ++i) {
    const DLGITEMROW& row = d->tmpl->items[i];
    QRect place = placeOf(*d, row);
    QWidget* widget = makeWidget(*d, row, dialog->client, &place);
    widget->setGeometry(place);
    const bool tabStop = takesFocus(row.kind) ||
                         ((row.style & WS_TABSTOP) != 0 && row.kind >= DLGITEM_COMBOBOX);
    if (row.kind >= DLGITEM_COMBOBOX)
      widget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    else widget->setFocusPolicy(Qt::NoFocus);
    widget->installEventFilter(focusFilter());
    const HWND h = platform_create_control_window(
        d->hwnd, static_cast<UINT>(static_cast<WORD>(row.id)), row.style,
        IS_INTRESOURCE(row.text) ? nullptr : row.text, widget, row.kind);
    if (h == 0) continue;
    connectSignals(d->hwnd, h, row, widget);
    for (auto& [labelWindow, label] : labels) {
      if (label == nullptr || !(row.kind >= DLGITEM_COMBOBOX)) continue;
      // A label's mnemonic moves to the control after it.
      label->setBuddy(widget);
      if (PlatformWindow* lw = platform_window(labelWindow)) platform_control_text_changed(lw);
      label = nullptr;
    }
    if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && row.kind == DLGITEM_TEXT)
      labels.emplace_back(h, label);
    if (firstFocus == 0 && tabStop) firstFocus = h;
    PlatformWindow* w = platform_window(h);
    w->visible = true;
    widget->show();
  }
  return firstFocus;
}

// ===========================================================================
// Text
// ===========================================================================
QString platform_without_mnemonic(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i) != QLatin1Char('&')) {
      out += text.at(i);
    } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
      out += QLatin1Char('&');
      ++i;
    }
  }
  return out;
}

void platform_control_text_changed(PlatformWindow* w) {
  const QString text = QString::fromLatin1(w->title.c_str());
  if (auto* label = qobject_cast<QLabel*>(w->client)) {
    if (w->controlKind == DLGITEM_TEXT)
      label->setText(label->buddy() ? text : platform_without_mnemonic(text));
  } else if (auto* group = qobject_cast<QGroupBox*>(w->client)) {
    group->setTitle(text);
  } else if (auto* button = qobject_cast<QPushButton*>(w->client)) {
    button->setText(text);
  }
}

HWND platform_default_button(HWND hDlg) {
  for (HWND h : platform_windows()) {
    PlatformWindow* w = platform_window(h);
    if (w != nullptr && w->parent == hDlg && w->controlKind == DLGITEM_DEFPUSHBUTTON) return h;
  }
  return 0;
}

void platform_press_button(HWND hCtl) {
  PlatformWindow* w = platform_window(hCtl);
  auto* button = w ? qobject_cast<QPushButton*>(w->client) : nullptr;
  if (button != nullptr && button->isEnabled() && w->visible) button->click();
}

// ===========================================================================
// The control procedure
// ===========================================================================
namespace {

LRESULT comboMessage(QComboBox* combo, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case CB_ADDSTRING: {
      const auto* text = reinterpret_cast<const char*>(lParam);
      if (text == nullptr) return CB_ERR;
      // Qt selects the first string added to an empty box; the old list
      // stays without a selection until one is set.
      const int selected = combo->currentIndex();
      const QSignalBlocker quiet(combo);
      combo->addItem(QString::fromLatin1(text));
      combo->setCurrentIndex(selected);
      return combo->count() - 1;
    }
    case CB_SETCURSEL: {
      const int index = static_cast<std::int16_t>(wParam);
      const bool valid = index >= 0 && index < combo->count();
      combo->setCurrentIndex(valid ? index : -1);
      if (PlatformWindow* w = platform_window(hWnd))
        w->title = combo->currentText().toLatin1().toStdString();
      return valid ? index : CB_ERR;
    }
    case CB_GETCURSEL: return combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
    case CB_GETCOUNT: return combo->count();
    default: return DefWindowProc(hWnd, msg, wParam, lParam);
  }
}

}   // namespace

LRESULT platform_control_proc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return 0;
  if (auto* combo = qobject_cast<QComboBox*>(w->client))
    return comboMessage(combo, hWnd, msg, wParam, lParam);
  // The widget paints itself; the surface behind it is never shown.
  if (msg == WM_ERASEBKGND) return 1;
  return DefWindowProc(hWnd, msg, wParam, lParam);
}
