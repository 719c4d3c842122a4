// The program entry: the application, its title, the main window Form1 (whose
// creation selects "Черный"), the About box Form2 (hidden), then the event
// loop until the main window closes.

#include "Application.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    SetUpApplication();

    TForm1 Form1;
    TForm2 Form2(&Form1);
    Form1.SetAboutBox(&Form2);

    Form1.ShowCentred();
    const int status = application.exec();
    // The run ends here and has nothing to save. Tearing the windows down
    // would only have each file dialog that was used write Qt's own dialog
    // history into ~/.config/QtProject.conf (taking a lock file, and flushing
    // both to disk) and wait for its folder listing to stop: the process
    // outlived its window by up to a second or two.
    std::fflush(nullptr);
    std::_Exit(status);
}
