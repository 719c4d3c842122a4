// The program entry: the application, its title, the main window Form1 (whose
// creation selects "Черный"), the About box Form2 (hidden), then the event
// loop until the main window closes.

#include "Application.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    SetUpApplication();

    TForm1 Form1;
    TForm2 Form2(&Form1);
    Form1.SetAboutBox(&Form2);

    Form1.ShowCentred();
    return application.exec();
}
