// MessageBox: a QMessageBox shown without its own exec(), with our own
// GetMessage/DispatchMessage loop running until it is answered, so received
// data is still read and painted while the box is up.
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include "platform/menus.h"
#include "platform/messages.h"
#include "platform/window/modal_observer.h"
#include "platform/window/window_shared.h"
#include "platform/windows.h"

namespace {

constexpr UINT kButtonMask = 0x000F;
constexpr UINT kIconMask = 0x00F0;

QMessageBox::Icon iconOf(UINT type) {
  switch (type & kIconMask) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

bool hasCancel(UINT type) { return (type & kButtonMask) == MB_OKCANCEL; }

int resultOf(QMessageBox::StandardButton button, UINT type) {
  if (button == QMessageBox::Ok) return IDOK;
  return hasCancel(type) ? IDCANCEL : IDOK;
}

}   // namespace

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  const QString qtext = QString::fromLatin1(text ? text : "");
  const QString qcaption = QString::fromLatin1(caption ? caption : "");

  const QMessageBox::StandardButtons buttons = hasCancel(type)
                                                   ? (QMessageBox::Ok | QMessageBox::Cancel)
                                                   : QMessageBox::Ok;
  // No Qt parent: the owner is disabled while the box is up, and a disabled
  // parent would disable the box with it.
  QPointer<QMessageBox> box = new QMessageBox(iconOf(type), qcaption, qtext, buttons);
  box->setDefaultButton(QMessageBox::Ok);
  box->setEscapeButton(hasCancel(type) ? QMessageBox::Cancel : QMessageBox::Ok);
  if (QWidget* frame = platform_frame_widget(owner); frame != nullptr && frame->isVisible()) {
    box->adjustSize();
    box->move(frame->geometry().center() - box->rect().center());
  }

  bool done = false;
  int result = hasCancel(type) ? IDCANCEL : IDOK;
  QObject::connect(box.data(), &QMessageBox::finished, box.data(), [&]() {
    if (!box.isNull()) result = resultOf(box->standardButton(box->clickedButton()), type);
    done = true;
    // Wakes the loop's GetMessage so it sees that the box is answered.
    PostMessage(0, WM_NULL, 0, 0);
  });
  box->show();
  box->raise();
  box->activateWindow();
  {
    const ModalShowing showing({ModalKind::MessageBox, box.data(), 0});
    platform_run_modal(owner, &done);
  }
  delete box.data();
  return result;
}
