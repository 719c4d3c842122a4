// The smallest Qt Widgets window to compare the editor's start-up with: a
// main window holding one label, ending once it has been painted for the
// first time. Started by bench_window.

#include "FirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);

    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Hello"), &window));

    WhenFirstPainted(&window, [argc, argv] {
        SignalFirstPaint(argc, argv);
        QApplication::quit();
    });
    window.show();
    return application.exec();
}
