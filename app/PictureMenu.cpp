#include "PictureMenu.h"

#include "PictureOperations.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

using tamvero::PhoneDocument;

namespace {

struct Entry {
    const char* name;     // object name of the entry
    const char* caption;  // '&' before the letter Alt and the menu's key take
    QKeySequence shortcut;
    // A plain function pointer, so the lambdas in the table must capture nothing.
    void (*operation)(PhoneDocument&);
    bool separatorBefore;
};

// Table order is menu order. An empty key sequence leaves the entry without a shortcut. Shift
// takes x, then y, with y growing downwards: up is (0, -1).
const Entry kEntries[] = {
    {"Invert1", "&Invert", Qt::CTRL | Qt::SHIFT | Qt::Key_I, tamvero::Invert, false},
    {"FlipHorizontally1", "Flip &horizontally", {}, tamvero::FlipHorizontally, true},
    {"FlipVertically1", "Flip &vertically", {}, tamvero::FlipVertically, false},
    {"ShiftUp1", "Shift &up", Qt::CTRL | Qt::Key_Up,
     [](PhoneDocument& d) { tamvero::Shift(d, 0, -1); }, true},
    {"ShiftDown1", "Shift &down", Qt::CTRL | Qt::Key_Down,
     [](PhoneDocument& d) { tamvero::Shift(d, 0, 1); }, false},
    {"ShiftLeft1", "Shift &left", Qt::CTRL | Qt::Key_Left,
     [](PhoneDocument& d) { tamvero::Shift(d, -1, 0); }, false},
    {"ShiftRight1", "Shift &right", Qt::CTRL | Qt::Key_Right,
     [](PhoneDocument& d) { tamvero::Shift(d, 1, 0); }, false},
    // File, New under another name, for those who look for it here.
    {"Clear1", "&Clear", {}, tamvero::ResetDocument, true},
};

}  // namespace

void AddPictureMenu(QMenuBar* bar, QObject* context, const PictureOperation& run)
{
    QMenu* menu = bar->addMenu(QStringLiteral("&Picture"));
    menu->setObjectName(QStringLiteral("Picture1"));
    for (const Entry& entry : kEntries) {
        if (entry.separatorBefore)
            menu->addSeparator();
        QAction* action = menu->addAction(QString::fromLatin1(entry.caption));
        action->setObjectName(QLatin1String(entry.name));
        action->setShortcut(entry.shortcut);
        const QString stepName = QString::fromLatin1(entry.caption).remove(QLatin1Char('&'));
        QObject::connect(
            action, &QAction::triggered, context,
            [run, stepName, operation = entry.operation] { run(stepName, operation); });
    }
}
