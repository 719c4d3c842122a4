/*
 * An event filter on the window catches its first paint event, takes itself off and queues the
 * callback, which the event loop then runs. SignalFirstPaint is made to be called from such a
 * callback: it reads the process's CPU clock and writes the figure as raw bytes to an inherited
 * descriptor.
 */
#include "FirstPaint.h"

#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <cstdlib>
#include <utility>

#include <time.h>
#include <unistd.h>

namespace {

class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(QWidget* window, std::function<void()> painted)
        : QObject(window),
          painted_(std::move(painted))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            watched->removeEventFilter(this);
            // The paint pass (parent first, then the children, then the
            // flush) runs inside one event; a queued call runs after it.
            QMetaObject::invokeMethod(
                this, [this] { painted_(); }, Qt::QueuedConnection);
        }
        // False lets the paint event go on to the window; true would swallow it and nothing would
        // be drawn.
        return false;
    }

private:
    std::function<void()> painted_;
    bool seen_ = false;
};

}  // namespace

void WhenFirstPainted(QWidget* window, std::function<void()> painted)
{
    new FirstPaintWatcher(window, std::move(painted));
}

void SignalFirstPaint(int argc, char** argv)
{
    if (argc < 2)
        return;
    const int fd = std::atoi(argv[1]);
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const double seconds =
        static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
    // A failed or short write ends the process at once with status 3.
    if (write(fd, &seconds, sizeof seconds) != static_cast<ssize_t>(sizeof seconds))
        std::_Exit(3);
    close(fd);
}
