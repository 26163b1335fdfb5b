// Modal dialogs from the registered templates: a top-level dialog window
// with its own surface (the dialog procedure paints on it) and real Qt
// controls on top, run in our own modal loop with the owner disabled.
//
// The dialog window's class procedure hands every message to the dialog
// procedure first; what that leaves (FALSE) gets the old defaults: the
// close button becomes IDCANCEL, the background is the desktop's dialog
// colour. Keys are the dialog's own: Qt moves the focus with Tab and
// presses a focused button with Space or Enter; Enter elsewhere presses
// the default button and Escape sends IDCANCEL. No key of a dialog reaches
// our queue as WM_KEYDOWN.
//
// Sections: running dialogs / fonts and base units / keys / the dialog
// class procedure / DialogBoxParam and EndDialog / control calls.
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

#include <memory>
#include <vector>

#include "platform/dialogs.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/window/dialog_impl.h"
#include "platform/window/modal_observer.h"
#include "platform/windows.h"

namespace {

// ===========================================================================
// Running dialogs (innermost last)
// ===========================================================================
std::vector<std::unique_ptr<RunningDialog>> g_dialogs;

constexpr int kDialogUnitsPerBaseX = 4;
constexpr int kDialogUnitsPerBaseY = 8;
constexpr WORD kBnClicked = 0;

const DIALOGRESOURCE* findTemplate(const char* name) {
  const RESOURCETABLES* t = platform_resources();
  if (name == nullptr || !IS_INTRESOURCE(name) || t == nullptr || t->dialogs == nullptr)
    return nullptr;
  const auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
  for (int i = 0; i < t->dialogCount; ++i)
    if (t->dialogs[i].id == id) return &t->dialogs[i];
  return nullptr;
}

// ===========================================================================
// Fonts and base units
// ===========================================================================
// Old dialog faces and the installed faces that stand for them.
struct FaceRow {
  const char* face;
  const char* installed;
};
constexpr FaceRow kFaces[] = {
    //  template face     installed face
    {"Helv", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Tms Rmn", "Liberation Serif"},
    {"Courier", "Liberation Mono"},
};
constexpr int kDefaultPointSize = 8;
constexpr int kMaxPointSize = 72;

QFont dialogFont(const DIALOGRESOURCE& t) {
  QStringList families;
  const QString face = QString::fromLatin1(t.faceName != nullptr ? t.faceName : "");
  bool mapped = false;
  for (const FaceRow& row : kFaces) {
    if (face.compare(QLatin1String(row.face), Qt::CaseInsensitive) == 0) {
      families << QString::fromLatin1(row.installed);
      mapped = true;
    }
  }
  if (!mapped && !face.isEmpty()) families << face;
  families << QStringLiteral("Liberation Sans") << QStringLiteral("sans-serif");
  QFont f;
  f.setFamilies(families);
  f.setPointSize(t.pointSize > 0 && t.pointSize <= kMaxPointSize ? t.pointSize : kDefaultPointSize);
  return f;
}

// The old desktop's base units: the average width of the letters (rounded)
// and the font's height.
void baseUnits(const QFont& font, int* x, int* y) {
  const QFontMetrics fm(font);
  constexpr int kLetters = 26;
  const int letters = fm.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  *x = std::max(1, (letters / kLetters + 1) / 2);
  *y = std::max(1, fm.height());
}

// ===========================================================================
// Keys
// ===========================================================================
// On the dialog's frame and client: the keys the controls leave.
class DialogKeyFilter final : public QObject {
 public:
  explicit DialogKeyFilter(HWND hDlg) : hDlg_(hDlg) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyRelease) return true;
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Escape) {
      PostMessage(hDlg_, WM_COMMAND, IDCANCEL, MAKELPARAM(GetDlgItem(hDlg_, IDCANCEL), kBnClicked));
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      const HWND def = platform_default_button(hDlg_);
      if (def != 0) platform_press_button(def);
      else PostMessage(hDlg_, WM_COMMAND, IDOK, 0);
    }
    return true;   // never a WM_KEYDOWN from a dialog
  }

 private:
  HWND hDlg_;
};

}   // namespace

bool platform_is_dialog(HWND hWnd) { return platform_running_dialog(hWnd) != nullptr; }

RunningDialog* platform_running_dialog(HWND hDlg) {
  if (hDlg == 0) return nullptr;
  for (auto& d : g_dialogs)
    if (d->hwnd == hDlg) return d.get();
  return nullptr;
}

RunningDialog* platform_top_dialog() {
  return g_dialogs.empty() ? nullptr : g_dialogs.back().get();
}

void platform_owner_destroyed(HWND owner) {
  std::vector<HWND> owned;
  for (auto& d : g_dialogs)
    if (d->owner == owner && !d->done) owned.push_back(d->hwnd);
  for (HWND h : owned) DestroyWindow(h);
}

// ===========================================================================
// The dialog class procedure
// ===========================================================================
LRESULT platform_dialog_proc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  RunningDialog* d = platform_running_dialog(hWnd);
  if (d == nullptr || d->proc == nullptr)
    return msg == WM_CLOSE ? 0 : DefWindowProc(hWnd, msg, wParam, lParam);
  const BOOL handled = d->proc(hWnd, msg, wParam, lParam);
  if (msg == WM_INITDIALOG) return handled;
  if (msg == WM_DESTROY) {
    // Destroyed without EndDialog: the loop stops all the same.
    if (!d->ended) d->result = -1;
    d->done = true;
  }
  if (handled) return handled;
  switch (msg) {
    case WM_CLOSE:
      PostMessage(hWnd, WM_COMMAND, IDCANCEL, MAKELPARAM(GetDlgItem(hWnd, IDCANCEL), kBnClicked));
      return 0;
    case WM_ERASEBKGND: {
      PlatformWindow* w = platform_window(hWnd);
      const QColor c = w->frame->palette().color(QPalette::Window);
      HBRUSH brush = CreateSolidBrush(RGB(c.red(), c.green(), c.blue()));
      RECT box{};
      GetClipBox(static_cast<HDC>(wParam), &box);
      FillRect(static_cast<HDC>(wParam), &box, brush);
      DeleteObject(brush);
      return 1;
    }
    default: return DefWindowProc(hWnd, msg, wParam, lParam);
  }
}

// ===========================================================================
// DialogBoxParam and EndDialog
// ===========================================================================
namespace {

// Qt frame flags, size, font and place of a new dialog window.
void setUpFrame(RunningDialog* d, PlatformWindow* w) {
  const DIALOGRESOURCE& t = *d->tmpl;
  w->frame->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  w->frame->setFont(d->font);
  const QSize client(MulDiv(std::max<int>(t.cx, 0), d->baseX, kDialogUnitsPerBaseX),
                     MulDiv(std::max<int>(t.cy, 0), d->baseY, kDialogUnitsPerBaseY));
  w->frame->setFixedSize(client);
  platform_layout_frame(w);
  platform_sync_client_size(w);

  const QPoint offset(MulDiv(t.x, d->baseX, kDialogUnitsPerBaseX),
                      MulDiv(t.y, d->baseY, kDialogUnitsPerBaseY));
  QPoint origin;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (PlatformWindow* owner = platform_window(d->owner);
      owner != nullptr && owner->frame->isVisible()) {
    origin = owner->client->mapToGlobal(QPoint(0, 0));
    screen = owner->frame->screen();
    // Above its owner on the desktop, without taking its enabled state.
    w->frame->winId();
    if (w->frame->windowHandle() != nullptr && owner->frame->windowHandle() != nullptr)
      w->frame->windowHandle()->setTransientParent(owner->frame->windowHandle());
  }
  QPoint place = origin + offset;
  if (screen != nullptr) {
    const QRect avail = screen->availableGeometry();
    place.setX(std::clamp(place.x(), avail.left(),
                          std::max(avail.left(), avail.right() - client.width())));
    place.setY(std::clamp(place.y(), avail.top(),
                          std::max(avail.top(), avail.bottom() - client.height())));
  }
  w->frame->move(place);
  auto* keys = new DialogKeyFilter(d->hwnd);
  keys->setParent(w->frame);
  w->frame->installEventFilter(keys);
  w->client->installEventFilter(keys);
}

}   // namespace

int DialogBoxParam(HINSTANCE instance, const char* name, HWND owner, DLGPROC proc, LPARAM param) {
  const DIALOGRESOURCE* tmpl = findTemplate(name);
  if (tmpl == nullptr || proc == nullptr) return -1;
  auto owned = std::make_unique<RunningDialog>();
  RunningDialog* d = owned.get();
  d->owner = IsWindow(owner) ? owner : 0;
  d->proc = proc;
  d->tmpl = tmpl;
  d->font = dialogFont(*tmpl);
  baseUnits(d->font, &d->baseX, &d->baseY);
  const LONG style = tmpl->style & ~(WS_VISIBLE | WS_CHILD);
  const HWND hDlg = CreateWindow(kDialogClass, tmpl->caption, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, instance, nullptr);
  if (hDlg == 0) return -1;
  d->hwnd = hDlg;
  g_dialogs.push_back(std::move(owned));
  const HWND focusBefore = GetFocus();

  setUpFrame(d, platform_window(hDlg));
  const HWND firstFocus = platform_build_controls(d);
  if (SendMessage(hDlg, WM_INITDIALOG, firstFocus, param) != 0 && IsWindow(firstFocus))
    SetFocus(firstFocus);

  const bool ownerWasEnabled = d->owner != 0 && platform_window(d->owner)->enabled;
  if (ownerWasEnabled) EnableWindow(d->owner, FALSE);
  if (!d->done && IsWindow(hDlg)) ShowWindow(hDlg, SW_SHOW);
  if (!d->done && IsWindow(hDlg)) {
    const ModalShowing showing({ModalKind::Dialog, platform_frame_widget(hDlg), hDlg});
    if (!platform_run_modal(d->owner, &d->done) && !d->ended) d->result = -1;
  }

  const int result = d->result;
  // The owner is enabled before the dialog goes, so it is the one activated.
  if (ownerWasEnabled && IsWindow(d->owner)) EnableWindow(d->owner, TRUE);
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
  std::erase_if(g_dialogs, [d](const std::unique_ptr<RunningDialog>& p) { return p.get() == d; });
  if (PlatformWindow* o = platform_window(owner); o != nullptr && o->frame->isVisible())
    o->frame->activateWindow();
  if (IsWindow(focusBefore)) SetFocus(focusBefore);
  return result;
}

BOOL EndDialog(HWND hDlg, int result) {
  RunningDialog* d = platform_running_dialog(hDlg);
  if (d == nullptr || d->done) return FALSE;
  d->ended = true;
  d->done = true;
  d->result = result;
  return TRUE;
}

// ===========================================================================
// Control calls
// ===========================================================================
HWND GetDlgItem(HWND hDlg, int id) {
  if (hDlg == 0) return 0;
  const auto want = static_cast<UINT>(static_cast<WORD>(id));
  for (HWND h : platform_windows()) {
    PlatformWindow* w = platform_window(h);
    if (w != nullptr && w->parent == hDlg && w->id == want) return h;
  }
  return 0;
}

LRESULT SendDlgItemMessage(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  const HWND h = GetDlgItem(hDlg, id);
  return h != 0 ? SendMessage(h, msg, wParam, lParam) : 0;
}

int GetDlgItemText(HWND hDlg, int id, char* buf, int max) {
  if (buf == nullptr || max <= 0) return 0;
  buf[0] = '\0';
  const HWND h = GetDlgItem(hDlg, id);
  return h != 0 ? GetWindowText(h, buf, max) : 0;
}

void SetDlgItemText(HWND hDlg, int id, const char* text) {
  if (const HWND h = GetDlgItem(hDlg, id)) SetWindowText(h, text);
}

DLGPROC MakeProcInstance(DLGPROC proc, HINSTANCE instance) {
  (void)instance;
  return proc;
}

void FreeProcInstance(DLGPROC proc) { (void)proc; }
