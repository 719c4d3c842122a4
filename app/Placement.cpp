/*
 * Tries four spots around the window in turn and moves the dialog to the first that fits wholly on
 * the screen.
 */
#include "Placement.h"

#include <QScreen>
#include <QWidget>

void PlaceBeside(QWidget& dialog, const QWidget& window)
{
    dialog.adjustSize();
    const QRect frame = window.frameGeometry();
    const QScreen* screen = window.screen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    // The dialog's frame is not known before it is shown: allow for a title bar.
    const QSize outer = dialog.size() + QSize(8, 32);
    constexpr int kGap = 8;
    // QRect's right() and bottom() are the last pixel inside, hence the + 1: a frame at x 100, 400
    // wide, ends at 499, so the dialog starts at 508.
    const QPoint candidates[] = {
        {frame.right() + 1 + kGap, frame.top()},
        {frame.left() - kGap - outer.width(), frame.top()},
        {frame.left(), frame.bottom() + 1 + kGap},
        {frame.left(), frame.top() - kGap - outer.height()},
    };
    for (const QPoint& at : candidates)
        if (available.contains(QRect(at, outer))) {
            dialog.move(at);
            return;
        }
    dialog.move(available.left(), available.bottom() + 1 - outer.height());
}
