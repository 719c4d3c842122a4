#include "FileDrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <utility>

std::optional<QString> SingleLocalFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1)
        return std::nullopt;
    const QUrl url = data->urls().front();
    if (!url.isLocalFile())
        return std::nullopt;
    return url.toLocalFile();
}

FileDrop::FileDrop(QWidget* window, Open open)
    : QObject(window),
      open_(std::move(open))
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (SingleLocalFile(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::optional<QString> file = SingleLocalFile(drop->mimeData());
        if (!file)
            return true;
        drop->acceptProposedAction();
        QTimer::singleShot(0, this, [this, name = *file] { open_(name); });
        return true;
    }
    default: return QObject::eventFilter(watched, event);
    }
}
