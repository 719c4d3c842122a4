#include "Toolbox.h"

#include "FillTool.h"
#include "FreehandTool.h"
#include "PencilTool.h"
#include "ShapeTool.h"
#include "TextTool.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace {

struct ToolEntry {
    const char* name;     // the menu entry's object name
    const char* caption;  // '&' before the letter the open menu takes
    QKeySequence shortcut;
    // A plain function pointer, so the table's lambdas can capture nothing; a shape is therefore
    // passed as a template argument.
    std::unique_ptr<Tool> (*make)();
};

template <ShapeTool::Shape shape>
std::unique_ptr<Tool> MakeShape(const char* caption)
{
    return std::make_unique<ShapeTool>(shape, QString::fromLatin1(caption));
}

// The Tools menu, in order; the first is chosen at start.
const ToolEntry kTools[] = {
    {"Pencil1", "&Pencil", Qt::Key_P, [] { return std::unique_ptr<Tool>(new PencilTool); }},
    {"FreehandLine1", "Free&hand line", Qt::Key_B,
     [] { return std::unique_ptr<Tool>(new FreehandTool); }},
    {"Line1", "&Line", Qt::Key_L, [] { return MakeShape<ShapeTool::Shape::Line>("Line"); }},
    {"Rectangle1", "&Rectangle", Qt::Key_R,
     [] { return MakeShape<ShapeTool::Shape::Rectangle>("Rectangle"); }},
    {"FilledRectangle1", "Filled rect&angle", Qt::SHIFT | Qt::Key_R,
     [] { return MakeShape<ShapeTool::Shape::FilledRectangle>("Filled rectangle"); }},
    {"Ellipse1", "&Ellipse", Qt::Key_E,
     [] { return MakeShape<ShapeTool::Shape::Ellipse>("Ellipse"); }},
    {"FilledEllipse1", "Fille&d ellipse", Qt::SHIFT | Qt::Key_E,
     [] { return MakeShape<ShapeTool::Shape::FilledEllipse>("Filled ellipse"); }},
    {"Fill1", "&Fill", Qt::Key_F, [] { return std::unique_ptr<Tool>(new FillTool); }},
    {"Text1", "&Text", Qt::Key_T, [] { return std::unique_ptr<Tool>(new TextTool); }},
};

}  // namespace

Toolbox::Toolbox(QObject* parent)
    : QObject(parent)
{
    for (const ToolEntry& entry : kTools)
        tools_.push_back(entry.make());
    // Needs the QApplication to exist already. Qt drops the filter by itself when this object is
    // destroyed.
    qApp->installEventFilter(this);
}

Toolbox::~Toolbox() = default;

void Toolbox::AddMenu(QMenuBar* bar)
{
    QMenu* menu = bar->addMenu(QStringLiteral("&Tools"));
    menu->setObjectName(QStringLiteral("Tools1"));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (std::size_t i = 0; i < std::size(kTools); ++i) {
        QAction* action = menu->addAction(QString::fromLatin1(kTools[i].caption));
        action->setObjectName(QLatin1String(kTools[i].name));
        action->setShortcut(kTools[i].shortcut);
        action->setCheckable(true);
        action->setChecked(i == current_);
        group->addAction(action);
        // The captured index ties the action to its tool. Only triggered is connected, which
        // setChecked does not emit, so setting the initial check mark chooses nothing.
        connect(action, &QAction::triggered, this, [this, i] { Choose(i); });
    }
}

void Toolbox::Choose(std::size_t index)
{
    // Choosing the current tool again leaves a drag in progress alone.
    if (index == current_)
        return;
    // Must come before the index changes, since Current() looks the tool up by it; afterwards the
    // new tool would be cancelled and the old one left in mid-drag.
    Current().Cancel();
    current_ = index;
}

bool Toolbox::eventFilter(QObject* watched, QEvent* event)
{
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (!key || !Current().Dragging())
        return QObject::eventFilter(watched, event);
    const auto* press = static_cast<QKeyEvent*>(event);
    if (press->key() == Qt::Key_Escape) {
        if (event->type() == QEvent::KeyPress)
            Current().Cancel();
        // Consumed, so the focused widget does not act on Escape as well; Shift is passed on
        // below.
        return true;
    }
    if (press->key() == Qt::Key_Shift) {
        // The event's own modifiers may or may not count the key itself.
        Qt::KeyboardModifiers modifiers = press->modifiers();
        modifiers.setFlag(Qt::ShiftModifier, event->type() == QEvent::KeyPress);
        Current().ModifiersChanged(modifiers);
    }
    return QObject::eventFilter(watched, event);
}
