#pragma once
// What every file dialog of the editor shares: on Windows the system's own
// dialog (Qt's elsewhere, the same on every desktop), and the folder it
// first opens in. Until the user has chosen a file in some dialog this run,
// a dialog starts in the user's Pictures folder (Import, Import picture) or
// Documents folder (Save as, Open, Export): Windows' known folders, the
// freedesktop user folders on Linux. After that, a dialog not used yet
// starts where the last file was chosen; one used before stays in its own.

#include <QFileDialog>
#include <QString>

enum class StartFolder { Pictures, Documents };

// The folder itself: the user's home when the system names none that exists.
QString StartFolderPath(StartFolder start);

// Readies a new dialog: native or not, and its first folder.
void PrepareFileDialog(QFileDialog* dialog, StartFolder start);

// Notes the folder of a file the user chose, for the dialogs not used yet.
void NoteChosenFile(const QString& fileName);

// Forgets the folder noted (for tests: as at the program's start).
void ForgetChosenFolder();
