#pragma once
// Moving and zooming the picture under the page, for the Convert picture
// panel. Two surfaces take the same gestures and say what the user asked for
// in page pixels and zoom steps; the panel turns them into its framing:
//   - PicturePad, in the panel: the page's result at twice its size, which
//     takes the keyboard focus: arrow keys move by a pixel (with Shift by
//     eight), + and - zoom, the wheel zooms, a drag moves;
//   - ViewDrag, on the page's zoomed view in the main window while the panel
//     is up: a drag moves, the wheel zooms; the window's other input waits
//     until the panel closes, as with any modal panel, but a close of the
//     window, which ends the panel first.

#include <QObject>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <vector>

// Turns a drag's pointer positions into whole page pixels, keeping the
// remainder, so a slow drag moves the picture as far as a fast one.
class DragSteps {
public:
    explicit DragSteps(int viewPixelsPerPagePixel)
        : scale_(viewPixelsPerPagePixel)
    {
    }
    void Start(QPoint at) { last_ = at; }
    // The whole page pixels moved since the last call.
    QPoint MoveTo(QPoint at);

private:
    int scale_;
    QPoint last_;
    QPoint rest_;
};

// Whole wheel notches, keeping the remainder of a touchpad's small steps.
class WheelSteps {
public:
    int Add(int angleDelta);

private:
    int rest_ = 0;
};

class PicturePad : public QWidget {
    Q_OBJECT
public:
    PicturePad(int width, int height, QWidget* parent);

    // The page to show: width * height entries, 1 = black.
    void Show(const std::vector<std::uint8_t>& pixels);

signals:
    void moveBy(int dx, int dy);
    void zoomBy(int steps);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    DragSteps drag_;
    WheelSteps wheel_;
};

class ViewDrag : public QObject {
    Q_OBJECT
public:
    // While it exists, presses, drags and the wheel on `view` (a zoomed view
    // at `zoom` view pixels per page pixel) come here, and the rest of the
    // input of `view`'s window is held back (not a close of the window,
    // which ends the panel as Cancel does). `panel` gets the focus back
    // after a drag, and whenever `view`'s window is activated (a click on its
    // title bar), so its keys keep working, as Qt does for a modal window.
    ViewDrag(QWidget* view, int zoom, QWidget* panel);
    ~ViewDrag() override;

signals:
    void moveBy(int dx, int dy);
    void zoomBy(int steps);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* view_;
    QWidget* panel_;
    DragSteps drag_;
    WheelSteps wheel_;
    bool dragging_ = false;
};
