#pragma once
// Files dropped on the main window. A drag that carries exactly one local
// file is accepted; the drop hands its name on once the drag has ended, so
// that what it opens (an error box too) does not hold up the drag's source.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QMimeData;
class QWidget;

// The one local file `data` carries (a drag's or the clipboard's), if it
// carries exactly one.
std::optional<QString> SingleLocalFile(const QMimeData* data);

class FileDrop : public QObject {
    Q_OBJECT
public:
    using Open = std::function<void(const QString& fileName)>;

    // Makes `window` accept drops and calls `open` for each dropped file.
    FileDrop(QWidget* window, Open open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Open open_;
};
