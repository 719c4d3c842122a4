#pragma once
// The menu bar's File, Edit and Help menus. Their entries call the window's
// handlers; the Tools and Picture menus are built beside their own code.

#include <functional>

class QMenu;
class QMenuBar;
class QUndoGroup;
class QWidget;

using Command = std::function<void()>;

struct FileCommands {
    Command newDocument;
    Command openPhoneFile;
    Command import;
    Command importPicture;
    Command save;
    Command saveAs;
    Command exportPicture;
    Command exit;
};

// Adds "File" to the window's menu bar; F10 and Alt+F open it wherever the
// focus is.
QMenu* AddFileMenu(QMenuBar* bar, QWidget* window, const FileCommands& commands);

struct EditCommands {
    Command undo;  // each ends a stroke still open, then steps the history
    Command redo;
    Command copy;
    Command paste;
};

// Adds "Edit". Undo and Redo name the step of `history`'s active page that
// they would take back or do again, and are enabled only when there is one;
// Paste only while the clipboard offers an image.
QMenu* AddEditMenu(QMenuBar* bar, QUndoGroup* history, const EditCommands& commands);

// Adds "Help"; Alt+H opens it.
QMenu* AddHelpMenu(QMenuBar* bar, QWidget* window, const Command& about);
