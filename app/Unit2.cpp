#include "Unit2.h"

#include "Application.h"
#include "LicencesDialog.h"
#include "Messages.h"
#include "TamveroVersion.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>

const QString TForm2::kCaption = QStringLiteral("About . . .");
const QString TForm2::kTitle = QString::fromUtf8(tamvero::kProgramTitle);
const QString TForm2::kVersion = QStringLiteral("Version " TAMVERO_VERSION);
const QString TForm2::kCredit = QStringLiteral("Written by the Tamvero developers");
const QString TForm2::kLicences = QStringLiteral("Licences");
const QString TForm2::kDisclaimer =
    QStringLiteral("Программа распространяется как есть. \r\n"
                   "Автор не несет ответственности за возможный ущерб, \r\n"
                   "причиненный использованием этой программы. \r\n"
                   "Все действия (в т.ч. и со своим мобильником) \r\n"
                   "Вы выполняете на свой страх и риск.\r\n"
                   "Обо всех глюках программы можете сообщать\r\n"
                   "мне по электронной почте.");

namespace {

// Sets only size, weight and colour, so the family follows the application's
// default font even if that is chosen after the box is created.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y,
                  int pointSize, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (pointSize > 0) {
        QFont font;
        font.setPointSize(pointSize);
        font.setBold(bold);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
        label->setPalette(palette);
    }
    label->move(x, y);
    label->adjustSize();
    return label;
}

}  // namespace

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    LoadBoldFace();  // for the title
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(kCaption);
    setFixedSize(382, 263);
    setSizeGripEnabled(false);
    setModal(true);
    // The box's own font is 8 points; the family stays the application's.
    QFont boxFont;
    boxFont.setPointSize(8);
    setFont(boxFont);

    Label1 = MakeLabel(this, "Label1", kTitle, 40, 24, 14, true);
    Label2 = MakeLabel(this, "Label2", kVersion, 144, 48, 12, false);
    Label3 = MakeLabel(this, "Label3", kCredit, 52, 80, 12, false);
    Label4 = MakeLabel(this, "Label4", kDisclaimer, 32, 124, 0, false);

    // A link rather than a button: it takes no focus, so the keys stay the
    // box's own (only Escape closes it).
    LicencesLink = new QLabel(QStringLiteral("<a href=\"licences\">%1</a>").arg(kLicences), this);
    LicencesLink->setObjectName(QStringLiteral("LicencesLink"));
    LicencesLink->setTextFormat(Qt::RichText);
    LicencesLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    LicencesLink->setFocusPolicy(Qt::NoFocus);
    PlaceLicencesLink();
    connect(LicencesLink, &QLabel::linkActivated, this, [this] { ShowLicences(); });
}

void TForm2::PlaceLicencesLink()
{
    LicencesLink->adjustSize();
    LicencesLink->move(width() - LicencesLink->width() - 12, height() - LicencesLink->height() - 8);
}

void TForm2::ShowLicences()
{
    LicencesDialog dialog(LicenceFiles(), LicenceRoot(), this);
    dialog.exec();
}

void TForm2::FormKeyPress(QObject* /*sender*/, QChar& key)
{
    if (key == QChar(27))
        reject();
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // Taken here and never passed to QDialog, whose Enter handling would look
    // for a default button: no key but Escape may close the box.
    event->accept();
    QChar key = event->key() == Qt::Key_Escape ? QChar(27)
                : event->text().isEmpty()      ? QChar()
                                               : event->text().front();
    FormKeyPress(this, key);
}

void TForm2::showEvent(QShowEvent* event)
{
    // The application's font may have been set after construction.
    for (QLabel* label : {Label1, Label2, Label3, Label4})
        label->adjustSize();
    PlaceLicencesLink();
    if (!event->spontaneous() && !shownBefore_) {
        shownBefore_ = true;
        const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
        if (where) {
            // Centre the whole window, frame included, as far as the frame is
            // known yet.
            const QRect frame = frameGeometry();
            move(where->availableGeometry().center() -
                 QPoint(frame.width() / 2, frame.height() / 2));
        }
    }
    // move() marks the position as chosen, so QDialog does not re-centre it
    // over the parent on later showings: it reopens where it was left.
    QDialog::showEvent(event);
}
