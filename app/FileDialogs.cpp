/*
 * Picks the folder a new file dialog opens in. NoteChosenFile stores a folder in the static that
 * ChosenFolder holds, and PrepareFileDialog prefers it to the system's folder.
 */
#include "FileDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString& ChosenFolder()
{
    static QString folder;
    return folder;
}

}  // namespace

QString StartFolderPath(StartFolder start)
{
    const QString folder = QStandardPaths::writableLocation(
        start == StartFolder::Pictures ? QStandardPaths::PicturesLocation
                                       : QStandardPaths::DocumentsLocation);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void PrepareFileDialog(QFileDialog* dialog, StartFolder start)
{
#ifndef Q_OS_WIN
    dialog->setOption(QFileDialog::DontUseNativeDialog);
#endif
    // Checked again on each use, since the folder may have been removed after a file was chosen
    // there.
    const QString& chosen = ChosenFolder();
    dialog->setDirectory(!chosen.isEmpty() && QFileInfo(chosen).isDir() ? chosen
                                                                        : StartFolderPath(start));
}

void NoteChosenFile(const QString& fileName)
{
    ChosenFolder() = QFileInfo(fileName).absolutePath();
}

void ForgetChosenFolder() { ChosenFolder().clear(); }
