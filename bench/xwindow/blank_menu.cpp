// The yardstick for start-up and memory: a blank Qt Widgets window with a
// menu bar, built with the same compiler and flags as the program.
#include <QApplication>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Blank");
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QMenuBar(&window);
  QMenu* file = bar->addMenu("&File");
  file->addAction("E&xit", &app, &QApplication::quit);
  bar->addMenu("&Help")->addAction("&About...");
  layout->setMenuBar(bar);
  window.resize(800, 600);
  window.show();
  return app.exec();
}
