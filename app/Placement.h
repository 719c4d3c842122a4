#pragma once
// Where a dialog that previews into the window opens.

#include <QRect>
#include <QSize>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

// The geometry of a placement, in one screen's coordinates; frames included.
struct PlacementPlan {
    QRect dialog;                  // where the dialog's frame goes, and its size
    std::optional<QPoint> window;  // where the window's frame moves to, if it must
    int layout = 0;                // which of the dialog's layouts (an index of `sizes`)
};

// Where a dialog of one of `sizes` (its frame's size in each of its layouts,
// the preferred first) goes on `screen` beside `window`, so that it hides
// neither the window's page nor, where it can, the rest of the window:
//   1. beside the window (right, left, below, above) at full size;
//   2. else beside it at full size once the window has moved over, where the
//      screen holds both;
//   3. else at full size or smaller (its controls scroll, their bar
//      `scrollBar` wide), no smaller than `smallest`, in the part of the
//      screen right of, left of, below or above the page that shows the most
//      of it, over the rest of the window; where no part holds even the
//      smallest dialog, where it hides the least of the page.
PlacementPlan PlanPlacement(const QRect& screen, const QRect& window, const QRect& page,
                            const std::vector<QSize>& sizes, QSize smallest, int scrollBar = 0);

// Moves (and where it must, resizes) `dialog` beside `window` by
// PlanPlacement; `page` is the part of the window the dialog must not hide
// (the whole window when null). `fold`, if given, lays the dialog out
// narrower (true) or as it was (false), a second layout to try.
void PlaceBeside(QWidget& dialog, QWidget& window, const QWidget* page = nullptr,
                 const std::function<void(bool)>& fold = {});
