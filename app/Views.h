#pragma once
// The views of a document. A zoomed view and an actual-size image are two
// renderings of the same PhoneDocument; neither holds pixels of its own, so
// they cannot drift apart. Also the handset picture, drawn unscaled.

#include "PhoneDocument.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

// Document pixel (x, y) is the zoom x zoom block of view pixels from
// (zoom x, zoom y). A view position lies in the cell of its coordinates
// divided by the zoom, truncating toward zero: -4..-1 fall in cell 0 like
// 0..4, and -9..-5 in cell -1.
QPoint CellAt(QPoint viewPosition, int zoom = tamvero::kZoom);
QRect CellRect(QPoint cell, int zoom = tamvero::kZoom);

// Draws its document at `zoom` view pixels per document pixel, crisp (no
// smoothing) at any device pixel ratio, and only the cells a repaint exposes.
class DocumentView : public QWidget {
    Q_OBJECT
public:
    DocumentView(const tamvero::PhoneDocument& document, int zoom, QWidget* parent);

    const tamvero::PhoneDocument& document() const { return document_; }
    // Schedules the repaint of one cell, after its pixel has changed.
    void UpdateCell(QPoint cell) { update(CellRect(cell, zoom_)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const tamvero::PhoneDocument& document_;
    int zoom_;
};

// The zoomed view of a page (pic, Logo, oboi, menu), where the user paints.
// It says which cell the mouse touched; the window paints it (DrawCell).
//   A press of any button touches the cell under the pointer, also the second
//   press of a double click; a move touches it only while the left button is
//   held. Modifier keys play no part. After a press the view keeps the
//   pointer until release (Qt's implicit grab), so moves outside it, at
//   negative positions too, still arrive. Each event touches one cell: a
//   fast drag leaves gaps.
//   A stroke runs from the first press to the release of the last button
//   held; strokeStarted comes before the stroke's first cellTouched, so undo
//   can group a stroke into one step.
class ZoomedView : public DocumentView {
    Q_OBJECT
public:
    ZoomedView(const tamvero::PhoneDocument& document, QWidget* parent);

signals:
    void cellTouched(QPoint cell);
    void strokeStarted();
    void strokeEnded();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// An actual-size image over the handset (picsmall, logosmall, oboismall,
// menusmall). It takes no part in editing: it swallows presses and moves, so
// a drag that starts on it paints nothing, wherever it goes.
class ActualSizeView : public DocumentView {
    Q_OBJECT
public:
    ActualSizeView(const tamvero::PhoneDocument& document, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

// A picture drawn unscaled from the widget's top-left corner and cut at its
// edges; the handset picture Image3.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent);

    const QImage& picture() const { return picture_; }
    void SetPicture(QImage picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};
