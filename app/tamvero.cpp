// The program entry: the application, its title, the main window Form1 (whose
// creation selects "Черный"; it makes the About box Form2 when first asked),
// the file named on the command line if any, then the event loop until the
// main window closes.

#include "Application.h"
#include "StandardStreams.h"
#include "Unit1.h"

#include <QApplication>
#include <QClipboard>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    // A save to a FIFO whose reader leaves, or over a file-size limit, is a
    // failed save shown in the error box, not the end of the editor.
    tamvero::platform::IgnoreWriteSignals();
    QApplication application(argc, argv);
    SetUpApplication();

    TForm1 Form1;  // the About box Form2 is made when it is first asked for
    Form1.ShowCentred();
    Form1.OpenStartFile(QCoreApplication::arguments());
    const int status = application.exec();
    // A picture copied with Edit, Copy lives in this process until Qt's
    // teardown hands it to the clipboard manager: take the long way then, so
    // that it can still be pasted after the editor has gone.
    if (QGuiApplication::clipboard()->ownsClipboard())
        return status;
    // Otherwise the run has nothing to save. Tearing the windows down would
    // only have each file dialog that was used write Qt's own dialog history
    // into ~/.config/QtProject.conf (taking a lock file, and flushing both to
    // disk) and wait for its folder listing to stop: the process outlived its
    // window by up to a second or two.
    std::fflush(nullptr);
    std::_Exit(status);
}
