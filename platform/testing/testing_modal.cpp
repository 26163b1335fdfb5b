// The test hooks' observer of modal moments (platform/window/modal_observer.h):
// message boxes, dialogs, the picture menu and the Save dialog are
// answered, once they are up and the queue has nothing more to do, through
// their real widgets, as a user would answer them. What is still up when
// the queue goes idle again is closed, with a line on standard error, so a
// test never hangs on it.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "platform/base/reset.h"
#include "platform/dialogs.h"
#include "platform/testing/testing.h"
#include "platform/testing/testing_internal.h"
#include "platform/window/dialog_impl.h"
#include "platform/window/modal_observer.h"

namespace {

// What the tests gave, first in first out, and what was shown.
std::deque<int> g_boxAnswers;
std::string g_boxTexts;
std::deque<std::function<void(HWND)>> g_scripts;
std::deque<int> g_menuAnswers;
std::deque<std::string> g_saveAnswers;
int g_menusShown = 0;

// What was done with each shown widget: answered at the first idle moment,
// closed at the next one if still up.
struct Handling {
  bool answered = false;
  bool hadScript = false;   // dialogs: an OnNextDialog script answered it
};
std::map<const QWidget*, Handling> g_handling;

void forget() {
  g_boxAnswers.clear();
  g_boxTexts.clear();
  g_scripts.clear();
  g_menuAnswers.clear();
  g_saveAnswers.clear();
  g_menusShown = 0;
  g_handling.clear();
  if (QClipboard* clip = QGuiApplication::clipboard()) clip->clear();
}

template <typename T>
T takeFirst(std::deque<T>* answers, T otherwise) {
  if (answers->empty()) return otherwise;
  T first = std::move(answers->front());
  answers->pop_front();
  return first;
}

void sendKey(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
}

// While a Save is pressed: the question whether to replace a file that is
// there (asked with Qt's own exec()) is answered Yes, from a posted event
// of high priority, so that it goes before anything else the box's own
// loop delivers.
class ReplaceConfirmer : public QObject {
 public:
  explicit ReplaceConfirmer(QWidget* dialog) : dialog_(dialog) { qApp->installEventFilter(this); }
  ~ReplaceConfirmer() override { qApp->removeEventFilter(this); }
  ReplaceConfirmer(const ReplaceConfirmer&) = delete;
  ReplaceConfirmer& operator=(const ReplaceConfirmer&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (event->type() == QEvent::Show && box != nullptr && box->parentWidget() == dialog_) {
      asked_ = box;
      QCoreApplication::postEvent(this, new QEvent(kPressYes), Qt::HighEventPriority);
    }
    return false;
  }

  bool event(QEvent* event) override {
    if (event->type() != kPressYes) return QObject::event(event);
    if (!asked_.isNull())
      if (QAbstractButton* yes = asked_->button(QMessageBox::Yes)) yes->click();
    return true;
  }

 private:
  static constexpr QEvent::Type kPressYes = static_cast<QEvent::Type>(QEvent::User + 1);
  QWidget* dialog_;
  QPointer<QMessageBox> asked_;
};

QAbstractButton* dialogButton(QFileDialog* dialog, QDialogButtonBox::ButtonRole role) {
  auto* buttons = dialog->findChild<QDialogButtonBox*>();
  if (buttons == nullptr) return nullptr;
  for (QAbstractButton* b : buttons->buttons())
    if (buttons->buttonRole(b) == role) return b;
  return nullptr;
}

void answerBox(QMessageBox* box) {
  const int answer = takeFirst(&g_boxAnswers, IDOK);
  // Any answer but OK is the Cancel button, or the box's escape (its OK)
  // when it has none.
  QAbstractButton* button = answer == IDOK ? box->button(QMessageBox::Ok)
                                           : box->button(QMessageBox::Cancel);
  if (button == nullptr) button = box->escapeButton();
  if (button != nullptr) button->click();
}

void answerDialog(HWND hDlg, Handling* h) {
  std::function<void(HWND)> script = takeFirst(&g_scripts, std::function<void(HWND)>());
  h->hadScript = static_cast<bool>(script);
  if (script) script(hDlg);
}

void answerMenu(QMenu* menu) {
  const int choice = takeFirst(&g_menuAnswers, tlrx_test::kPictureMenuDismiss);
  // The menu's items in order: Copy picture, Save picture...
  const QList<QAction*> items = menu->actions();
  const int index = choice == tlrx_test::kPictureMenuCopy   ? 0
                    : choice == tlrx_test::kPictureMenuSave ? 1
                                                            : -1;
  if (index < 0 || index >= items.size()) {
    sendKey(menu, Qt::Key_Escape);
    return;
  }
  menu->setActiveAction(items.at(index));
  sendKey(menu, Qt::Key_Return);
}

void answerSave(QFileDialog* dialog) {
  const std::string path = takeFirst(&g_saveAnswers, std::string());
  if (path.empty()) {
    if (QAbstractButton* cancel = dialogButton(dialog, QDialogButtonBox::RejectRole))
      cancel->click();
    else dialog->reject();
    return;
  }
  // Typed where the user types it (selectFile leaves a focused name box as
  // it is).
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (name == nullptr) {
    std::fprintf(stderr, "tellurix test: the save dialog has no file name box; cancelled\n");
    dialog->reject();
    return;
  }
  name->setText(QString::fromLocal8Bit(path.c_str()));
  const ReplaceConfirmer confirmer(dialog);
  if (QAbstractButton* save = dialogButton(dialog, QDialogButtonBox::AcceptRole)) save->click();
}

void answer(const ModalShown& what, Handling* h) {
  switch (what.kind) {
    case ModalKind::MessageBox:
      if (auto* box = qobject_cast<QMessageBox*>(what.widget)) answerBox(box);
      break;
    case ModalKind::Dialog: answerDialog(what.dialog, h); break;
    case ModalKind::PictureMenu:
      if (auto* menu = qobject_cast<QMenu*>(what.widget)) answerMenu(menu);
      break;
    case ModalKind::FileDialog:
      if (auto* dialog = qobject_cast<QFileDialog*>(what.widget)) answerSave(dialog);
      break;
  }
}

// Still up after its answer (or with none to give): closed, loudly.
void close(const ModalShown& what, const Handling& h) {
  switch (what.kind) {
    case ModalKind::Dialog: {
      const RunningDialog* d = platform_running_dialog(what.dialog);
      std::fprintf(stderr, "tellurix test: dialog %u is still open after %s; ended with -1\n",
                   d != nullptr ? d->tmpl->id : 0U,
                   h.hadScript ? "its script" : "the queue went idle (no OnNextDialog script)");
      EndDialog(what.dialog, -1);
      break;
    }
    case ModalKind::MessageBox:
    case ModalKind::PictureMenu:
    case ModalKind::FileDialog:
      std::fprintf(stderr, "tellurix test: a %s is still open after its answer; closed\n",
                   what.kind == ModalKind::MessageBox    ? "message box"
                   : what.kind == ModalKind::PictureMenu ? "picture menu"
                                                         : "save dialog");
      if (auto* box = qobject_cast<QMessageBox*>(what.widget)) box->reject();
      else if (auto* dialog = qobject_cast<QFileDialog*>(what.widget)) dialog->reject();
      else what.widget->hide();
      break;
  }
}

void shown(const ModalShown& what) {
  g_handling[what.widget] = Handling{};
  if (what.kind == ModalKind::PictureMenu) ++g_menusShown;
  if (what.kind == ModalKind::MessageBox) {
    if (auto* box = qobject_cast<QMessageBox*>(what.widget)) {
      if (!g_boxTexts.empty()) g_boxTexts += '\n';
      g_boxTexts += box->text().toLatin1().toStdString();
    }
  }
}

bool idle(const ModalShown& what) {
  Handling& h = g_handling[what.widget];
  if (!h.answered) {
    h.answered = true;
    answer(what, &h);
  } else {
    close(what, h);
  }
  return true;
}

constexpr ModalObserver kObserver{shown, idle};

}   // namespace

void testing_watch_modal_moments() {
  platform_add_modal_observer(&kObserver);
  platform_add_reset_hook(forget);
}

namespace tlrx_test {

void AnswerNextMessageBox(int result) { g_boxAnswers.push_back(result); }

std::string TakeMessageBoxTexts() {
  std::string texts;
  texts.swap(g_boxTexts);
  return texts;
}

void OnNextDialog(std::function<void(HWND hDlg)> script) { g_scripts.push_back(std::move(script)); }

void AnswerNextPictureMenu(int choice) { g_menuAnswers.push_back(choice); }
void AnswerNextSaveDialog(const std::string& path) { g_saveAnswers.push_back(path); }
int PictureMenusShown() { return g_menusShown; }

}   // namespace tlrx_test
