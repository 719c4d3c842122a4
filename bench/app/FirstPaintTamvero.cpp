// The editor's start-up as its program entry does it, ending once the main
// window has been painted for the first time. Started by bench_window.

#include "Application.h"
#include "FirstPaint.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    SetUpApplication();

    TForm1 Form1;

    WhenFirstPainted(&Form1, [argc, argv] {
        SignalFirstPaint(argc, argv);
        QApplication::quit();
    });
    Form1.ShowCentred();
    return application.exec();
}
