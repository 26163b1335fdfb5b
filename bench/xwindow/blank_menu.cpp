// The yardstick for start-up and memory: a blank Qt Widgets window with a
// menu bar, built with the same compiler and flags as the program.
//
// With --tick it is also the floor for the processor share at the line rate:
// woken once a display frame, as the program is while the line is busy,
// and doing nothing more (--tick), or showing a small change each time the
// plain Qt way, by a widget update (--tick --update).
#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

#include "bench/xwindow/frame_tick.h"

namespace {

// A small picture, changed by one pixel a tick and shown through update().
class Changing : public QWidget {
 public:
  void step() {
    picture_.setPixel(column_, 0, (column_ & 1) != 0 ? 0xff000000 : 0xffffffff);
    column_ = (column_ + 1) % picture_.width();
    update(0, 0, picture_.width(), picture_.height());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, picture_);
  }

 private:
  QImage picture_{64, 16, QImage::Format_RGB32};
  int column_ = 0;
};

}   // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bool tick = false;
  bool update = false;
  for (int i = 1; i < argc; ++i) {
    tick = tick || std::strcmp(argv[i], "--tick") == 0;
    update = update || std::strcmp(argv[i], "--update") == 0;
  }
  QWidget window;
  window.setWindowTitle("Blank");
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QMenuBar(&window);
  QMenu* file = bar->addMenu("&File");
  file->addAction("E&xit", &app, &QApplication::quit);
  bar->addMenu("&Help")->addAction("&About...");
  layout->setMenuBar(bar);
  // Only with --update, so the yardstick for start-up stays as it was.
  Changing* changing = nullptr;
  if (update) {
    changing = new Changing;
    layout->addWidget(changing);
  }
  window.resize(800, 600);
  window.show();

  QTimer clock;
  tickEveryFrame(clock, [&] {
    if (changing != nullptr) changing->step();
  });
  if (tick) clock.start();
  return app.exec();
}
