#include "Placement.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

// Between the dialog and what it keeps clear of.
constexpr int kGap = 8;

// A frame's size, for a window not framed yet: a title bar and borders.
constexpr QSize kFrameAllowance(8, 32);

std::optional<QRect> BesideAtFullSize(const QRect& screen, const QRect& window, QSize size)
{
    const QPoint candidates[] = {
        {window.right() + 1 + kGap, window.top()},
        {window.left() - kGap - size.width(), window.top()},
        {window.left(), window.bottom() + 1 + kGap},
        {window.left(), window.top() - kGap - size.height()},
    };
    for (const QPoint& at : candidates)
        if (screen.contains(QRect(at, size)))
            return QRect(at, size);
    return std::nullopt;
}

// The window moved over just as far as the screen must be shared, then the
// dialog beside it: to the right or below.
std::optional<PlacementPlan> BesideMovedWindow(const QRect& screen, const QRect& window, QSize size)
{
    if (window.width() + kGap + size.width() <= screen.width() &&
        std::max(window.height(), size.height()) <= screen.height()) {
        const int left =
            screen.left() + (screen.width() - window.width() - kGap - size.width()) / 2;
        const int top = std::clamp(window.top(), screen.top(),
                                   screen.bottom() + 1 - std::max(window.height(), size.height()));
        return PlacementPlan{QRect(QPoint(left + window.width() + kGap, top), size),
                             QPoint(left, top), 0};
    }
    if (window.height() + kGap + size.height() <= screen.height() &&
        std::max(window.width(), size.width()) <= screen.width()) {
        const int top =
            screen.top() + (screen.height() - window.height() - kGap - size.height()) / 2;
        const int left = std::clamp(window.left(), screen.left(),
                                    screen.right() + 1 - std::max(window.width(), size.width()));
        return PlacementPlan{QRect(QPoint(left, top + window.height() + kGap), size),
                             QPoint(left, top), 0};
    }
    return std::nullopt;
}

}  // namespace

PlacementPlan PlanPlacement(const QRect& screen, const QRect& window, const QRect& page,
                            const std::vector<QSize>& sizes, QSize smallest, int scrollBar)
{
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (const std::optional<QRect> at = BesideAtFullSize(screen, window, sizes[i]))
            return {*at, std::nullopt, static_cast<int>(i)};
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (std::optional<PlacementPlan> plan = BesideMovedWindow(screen, window, sizes[i])) {
            plan->layout = static_cast<int>(i);
            return *plan;
        }
    // The parts of the screen right of, left of, below and above the page.
    const QRect clear = page.adjusted(-kGap, -kGap, kGap, kGap);
    const QRect parts[] = {
        QRect(QPoint(clear.right() + 1, screen.top()), screen.bottomRight()),
        QRect(screen.topLeft(), QPoint(clear.left() - 1, screen.bottom())),
        QRect(QPoint(screen.left(), clear.bottom() + 1), screen.bottomRight()),
        QRect(screen.topLeft(), QPoint(screen.right(), clear.top() - 1)),
    };
    // The best part shows the most of the dialog clear of the page; where
    // none holds even the smallest dialog, the one where it hides the least
    // of the page.
    PlacementPlan best{QRect(screen.topLeft(), smallest), std::nullopt, 0};
    bool found = false;
    bool bestClear = false;
    double bestScore = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        for (const QRect& part : parts) {
            const bool clearOfPage =
                part.width() >= smallest.width() && part.height() >= smallest.height();
            QSize shown = sizes[i].boundedTo(part.size());
            // Cut one way, the controls scroll that way: their bar takes
            // room the other way, where the part has it.
            if (shown.height() < sizes[i].height())
                shown.setWidth(std::min(sizes[i].width() + scrollBar, part.width()));
            if (shown.width() < sizes[i].width())
                shown.setHeight(std::min(sizes[i].height() + scrollBar, part.height()));
            shown = shown.expandedTo(smallest).boundedTo(screen.size());
            // Beside the page, centred on the window along the part.
            QPoint at;
            if (part.left() > page.right() || part.right() < page.left()) {
                at.setX(part.left() > page.right() ? part.left()
                                                   : part.right() + 1 - shown.width());
                at.setY(window.center().y() - shown.height() / 2);
            } else {
                at.setY(part.top() > page.bottom() ? part.top()
                                                   : part.bottom() + 1 - shown.height());
                at.setX(window.center().x() - shown.width() / 2);
            }
            at.setX(std::clamp(at.x(), screen.left(), screen.right() + 1 - shown.width()));
            at.setY(std::clamp(at.y(), screen.top(), screen.bottom() + 1 - shown.height()));
            const QRect placed(at, shown);
            const QRect hidden = placed & page;
            // Clear of the page: the share of the dialog shown, so that a
            // layout shown whole wins over a larger one cut.
            const QSize kept = shown.boundedTo(sizes[i]);
            const double score =
                clearOfPage ? static_cast<double>(kept.width()) * kept.height() /
                                  (static_cast<double>(sizes[i].width()) * sizes[i].height())
                            : -static_cast<double>(hidden.width()) * hidden.height();
            const bool better = !found || (clearOfPage && !bestClear) ||
                                (clearOfPage == bestClear && score > bestScore);
            if (!better)
                continue;
            found = true;
            bestClear = clearOfPage;
            bestScore = score;
            best = {placed, std::nullopt, static_cast<int>(i)};
        }
    return best;
}

void PlaceBeside(QWidget& dialog, QWidget& window, const QWidget* page,
                 const std::function<void(bool)>& fold)
{
    const QScreen* screen = window.screen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    const QRect frame = window.frameGeometry();
    // The dialog's frame is not known before it is shown: the window's is a
    // good guess, once the window manager has framed it.
    const QSize windowFrame = frame.size() - window.size();
    // Else a title bar and borders as window managers draw them, in the
    // screen's pixels.
    const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
    const QSize frameAllowance = windowFrame.width() > 0 && windowFrame.height() > 0
                                     ? windowFrame
                                     : (QSizeF(kFrameAllowance) / ratio).toSize();
    QRect pageOnScreen = frame;
    if (page != nullptr) {
        // The part of the page the window shows (it may scroll).
        const QRect shown = page->visibleRegion().boundingRect();
        pageOnScreen = QRect(page->mapToGlobal(shown.topLeft()), shown.size());
    }
    // The sizes the layouts ask for (adjustSize would hold a window to two
    // thirds of the screen).
    dialog.ensurePolished();  // the style's sizes, as the dialog shows
    std::vector<QSize> sizes{dialog.sizeHint() + frameAllowance};
    if (fold) {
        fold(true);
        sizes.push_back(dialog.sizeHint() + frameAllowance);
    }
    const PlacementPlan plan = PlanPlacement(
        available, frame, pageOnScreen, sizes, dialog.minimumSizeHint() + frameAllowance,
        dialog.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &dialog));
    if (fold)
        fold(plan.layout == 1);
    if (plan.window)
        window.move(*plan.window);
    dialog.resize(plan.dialog.size() - frameAllowance);
    dialog.move(plan.dialog.topLeft());
}
