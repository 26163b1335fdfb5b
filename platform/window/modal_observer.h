// The modal moments of the program (a message box, a dialog, the picture
// menu, the Save dialog), told to whoever watches them: once what they
// show is up, and each time its modal loop finds nothing to do while it is
// still up. The program itself registers no observer; the test hooks drive
// the real widgets from here.
#pragma once

#include "platform/types.h"

class QWidget;

enum class ModalKind { MessageBox, Dialog, PictureMenu, FileDialog };

struct ModalShown {
  ModalKind kind;
  QWidget* widget;   // the QMessageBox, the dialog's frame, the QMenu, the QFileDialog
  HWND dialog;       // the dialog window for ModalKind::Dialog, else 0
};

struct ModalObserver {
  void (*shown)(const ModalShown& what);   // may be null
  // True when it did something (pressed, typed, closed): the loop then
  // looks again before it waits for input. May be null.
  bool (*idle)(const ModalShown& what);
};

// Adding the same observer twice adds it once.
void platform_add_modal_observer(const ModalObserver* observer);
void platform_remove_modal_observer(const ModalObserver* observer);

// Held by the code that shows one, from when it is up until its loop is
// over: tells the observers it is up and keeps it as the innermost.
class ModalShowing {
 public:
  explicit ModalShowing(const ModalShown& what);
  ~ModalShowing();
  ModalShowing(const ModalShowing&) = delete;
  ModalShowing& operator=(const ModalShowing&) = delete;
};

// For the modal loop: whether an observer watches what is up, and the
// observers told that the loop found nothing waiting (true when one of
// them did something).
bool platform_modal_watched();
bool platform_modal_idle();
