#include "PictureMenu.h"

#include "PictureOperations.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

using tamvero::PhoneDocument;

namespace {

struct Entry {
    const char* name;  // object name of the entry
    const char* caption;
    QKeySequence shortcut;
    void (*operation)(PhoneDocument&);
    bool separatorBefore;
};

const Entry kEntries[] = {
    {"Invert1", "Invert", Qt::CTRL | Qt::SHIFT | Qt::Key_I, tamvero::Invert, false},
    {"FlipHorizontally1", "Flip horizontally", {}, tamvero::FlipHorizontally, true},
    {"FlipVertically1", "Flip vertically", {}, tamvero::FlipVertically, false},
    {"ShiftUp1", "Shift up", Qt::CTRL | Qt::Key_Up,
     [](PhoneDocument& d) { tamvero::Shift(d, 0, -1); }, true},
    {"ShiftDown1", "Shift down", Qt::CTRL | Qt::Key_Down,
     [](PhoneDocument& d) { tamvero::Shift(d, 0, 1); }, false},
    {"ShiftLeft1", "Shift left", Qt::CTRL | Qt::Key_Left,
     [](PhoneDocument& d) { tamvero::Shift(d, -1, 0); }, false},
    {"ShiftRight1", "Shift right", Qt::CTRL | Qt::Key_Right,
     [](PhoneDocument& d) { tamvero::Shift(d, 1, 0); }, false},
    // File, New under another name, for those who look for it here.
    {"Clear1", "Clear", {}, tamvero::ResetDocument, true},
};

}  // namespace

void AddPictureMenu(QMenuBar* bar, QObject* context, const PictureOperation& run)
{
    QMenu* menu = bar->addMenu(QStringLiteral("Picture"));
    menu->setObjectName(QStringLiteral("Picture1"));
    for (const Entry& entry : kEntries) {
        if (entry.separatorBefore)
            menu->addSeparator();
        const QString caption = QString::fromLatin1(entry.caption);
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(entry.name));
        action->setShortcut(entry.shortcut);
        QObject::connect(action, &QAction::triggered, context,
                         [run, caption, operation = entry.operation] { run(caption, operation); });
    }
}
