// SPDX-License-Identifier: MIT
// The floor for start-up and memory: a bare Qt 6 window of the game window's size,
// with nothing in it.
//
//   tela_bench_bare               shows the window until it is closed or killed
//   tela_bench_bare first-paint   prints the moment of its first paint, then exits
#include "first_paint.h"

#include <QApplication>
#include <QWidget>

#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    const bool firstPaintOnly = argc > 1 && std::strcmp(argv[1], "first-paint") == 0;
    QApplication application(argc, argv);
    std::unique_ptr<tela::bench::FirstPaintProbe> probe;
    if (firstPaintOnly)
        probe = std::make_unique<tela::bench::FirstPaintProbe>([] { QCoreApplication::exit(0); });
    QWidget window;
    window.setWindowTitle("bare");
    window.setGeometry(452, 238, 490, 466);
    window.show();
    return application.exec();
}
