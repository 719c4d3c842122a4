#pragma once
// The About box: the program's name, version, credit line and disclaimer,
// and a link to the licences. Modal, no controls that take the focus; only
// Escape and the title bar's close button close it.

#include <QDialog>
#include <QString>

class QLabel;
class QKeyEvent;
class QShowEvent;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    // The texts exactly as shown; the disclaimer's lines end in "\r\n".
    static const QString kCaption;
    static const QString kTitle;
    static const QString kVersion;
    static const QString kCredit;
    static const QString kDisclaimer;
    static const QString kLicences;

    QLabel* Label1;  // program name
    QLabel* Label2;  // version
    QLabel* Label3;  // credit line
    QLabel* Label4;  // disclaimer
    QLabel* LicencesLink;

    // Opens the licences (LicencesDialog) over the box, modal.
    void ShowLicences();

    // Escape (character 27) closes the box with the cancel result; every other
    // character is ignored.
    void FormKeyPress(QObject* sender, QChar& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void PlaceLicencesLink();

    bool shownBefore_ = false;
};
