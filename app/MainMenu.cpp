#include "MainMenu.h"

#include "FileDrop.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>
#include <QUndoGroup>
#include <QWidget>

namespace {

QMenu* AddMenu(QMenuBar* bar, const char* name, const QString& caption)
{
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    return menu;
}

QAction* AddEntry(QMenu* menu, const char* name, const QString& caption, const Command& command)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    QObject::connect(action, &QAction::triggered, menu, command);
    return action;
}

// The group's own action keeps its text and enabled state; its trigger runs
// `command` instead of stepping the group at once, so that an open stroke
// becomes a step first.
QAction* AddHistoryEntry(QMenu* menu, QAction* action, const char* name, const Command& command,
                         void (QUndoGroup::*step)(), QUndoGroup* history)
{
    action->setObjectName(QLatin1String(name));
    QObject::disconnect(action, &QAction::triggered, history, step);
    QObject::connect(action, &QAction::triggered, menu, command);
    menu->addAction(action);
    return action;
}

}  // namespace

// A key of the window that opens `menu` from the bar, wherever the focus is.
void AddMenuKey(QMenuBar* bar, QWidget* window, QMenu* menu, const char* name,
                const QKeySequence& keys)
{
    auto* key = new QAction(window);
    key->setObjectName(QLatin1String(name));
    key->setShortcut(keys);
    window->addAction(key);
    // The first entry is chosen, as when Alt and a caption's letter open a
    // menu, so that Enter runs it.
    QObject::connect(key, &QAction::triggered, bar, [bar, menu] {
        bar->setActiveAction(menu->menuAction());
        menu->setActiveAction(menu->actions().value(0));
    });
}

QMenu* AddFileMenu(QMenuBar* bar, QWidget* window, const FileCommands& commands)
{
    // New, Import, Save as, Exit and About, and the File and Help menus, have
    // plain captions: no underlined letter, and no shortcut key but Save as's
    // standard one, which goes with the added Save. The added entries and
    // menus have both, as Qt programs do.
    QMenu* file = AddMenu(bar, "File1", QStringLiteral("File"));
    AddEntry(file, "New1", QStringLiteral("New"), commands.newDocument);
    AddEntry(file, "OpenPhoneFile1", QStringLiteral("&Open..."), commands.openPhoneFile)
        ->setShortcut(QKeySequence::Open);
    AddEntry(file, "Open1", QStringLiteral("Import"), commands.import);
    AddEntry(file, "ImportPicture1", QStringLiteral("Import &picture..."), commands.importPicture)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    AddEntry(file, "Save1", QStringLiteral("&Save"), commands.save)
        ->setShortcut(QKeySequence::Save);
    // The platform's Save as key; Windows' key scheme has none, and there
    // Ctrl+Shift+S is the one users know.
    QList<QKeySequence> saveAs = QKeySequence::keyBindings(QKeySequence::SaveAs);
    if (saveAs.isEmpty())
        saveAs = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)};
    AddEntry(file, "Saveas1", QStringLiteral("Save as"), commands.saveAs)->setShortcuts(saveAs);
    AddEntry(file, "Export1", QStringLiteral("&Export..."), commands.exportPicture);
    file->addSeparator()->setObjectName(QStringLiteral("N1"));
    AddEntry(file, "Exit1", QStringLiteral("Exit"), commands.exit);

    // F10 opens the File menu, as in desktop programs generally; Alt alone
    // then Down comes with the menu bar. Alt+F opens it as an underlined F
    // would, the caption staying as it is.
    AddMenuKey(bar, window, file, "MenuKey", Qt::Key_F10);
    AddMenuKey(bar, window, file, "FileKey", Qt::ALT | Qt::Key_F);
    return file;
}

QMenu* AddEditMenu(QMenuBar* bar, QUndoGroup* history, const EditCommands& commands)
{
    QMenu* edit = AddMenu(bar, "Edit1", QStringLiteral("&Edit"));
    AddHistoryEntry(edit, history->createUndoAction(edit, QStringLiteral("&Undo")), "Undo1",
                    commands.undo, &QUndoGroup::undo, history)
        ->setShortcut(QKeySequence::Undo);
    AddHistoryEntry(edit, history->createRedoAction(edit, QStringLiteral("&Redo")), "Redo1",
                    commands.redo, &QUndoGroup::redo, history)
        ->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    edit->addSeparator();
    AddEntry(edit, "Copy1", QStringLiteral("&Copy"), commands.copy)
        ->setShortcut(QKeySequence::Copy);
    QAction* paste = AddEntry(edit, "Paste1", QStringLiteral("&Paste"), commands.paste);
    paste->setShortcut(QKeySequence::Paste);
    // Paste takes an image, or one local file as a drop does; whatever else
    // the clipboard holds disables it.
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto offerPaste = [paste, clipboard] {
        const QMimeData* offered = clipboard->mimeData();
        paste->setEnabled(offered != nullptr &&
                          (offered->hasImage() || SingleLocalFile(offered).has_value()));
    };
    QObject::connect(clipboard, &QClipboard::dataChanged, paste, offerPaste);
    // Asking X11 what the clipboard holds is a round trip to its owner:
    // asked once the event loop runs, not while the window is being built.
    QTimer::singleShot(0, paste, offerPaste);
    return edit;
}

QMenu* AddHelpMenu(QMenuBar* bar, QWidget* window, const Command& about)
{
    QMenu* help = AddMenu(bar, "Help1", QStringLiteral("Help"));
    AddEntry(help, "About1", QStringLiteral("About"), about);
    AddMenuKey(bar, window, help, "HelpKey", Qt::ALT | Qt::Key_H);
    return help;
}
