#pragma once
// The drawing tools and the Tools menu that chooses among them, one at a
// time for all pages. Pencil is chosen at start. While a shape is being
// dragged, Escape drops it and Shift changes its snapping at once, wherever
// the keyboard focus is.

#include "Tool.h"

#include <QObject>

#include <memory>
#include <vector>

class QActionGroup;
class QMenu;
class QMenuBar;

class Toolbox : public QObject {
    Q_OBJECT
public:
    explicit Toolbox(QObject* parent);
    ~Toolbox() override;

    // Adds the "Tools" menu to the bar.
    void AddMenu(QMenuBar* bar);
    Tool& Current() const { return *tools_[current_]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Choose(std::size_t index);

    std::vector<std::unique_ptr<Tool>> tools_;
    std::size_t current_ = 0;
};
