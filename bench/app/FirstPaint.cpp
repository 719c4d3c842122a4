#include "FirstPaint.h"

#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <cstdlib>
#include <utility>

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
    const char byte = 1;
    if (write(fd, &byte, 1) != 1)
        std::_Exit(3);
    close(fd);
}
