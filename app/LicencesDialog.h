#pragma once
// The licences of what this copy of the program is made of, opened from the
// About box: a list of the licence files on the left, the chosen one's text
// on the right. On Windows these are the LICENSES folder beside the program
// (its own, Qt's, the libraries' and the MinGW runtime's, and SOURCES.txt);
// on Linux the package's installed copyright file.

#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;
class QPlainTextEdit;

// The licence files of this installation, in the order shown; the program's
// own licence (a resource) when none is installed, as in a build tree.
QStringList LicenceFiles();
// The folder they are shown relative to.
QString LicenceRoot();

class LicencesDialog : public QDialog {
    Q_OBJECT
public:
    static const QString kCaption;  // "Licences"

    // `files` are shown by their names relative to `root` (by their whole
    // path when outside it); the first is selected.
    LicencesDialog(const QStringList& files, const QString& root, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QPlainTextEdit* text() const { return text_; }

private:
    void Show(int row);

    QStringList files_;
    QListWidget* list_;
    QPlainTextEdit* text_;
};
