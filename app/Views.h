#pragma once
// The views of a document. A zoomed view and an actual-size image are two
// renderings of the same PhoneDocument; neither holds pixels of its own, so
// they cannot drift apart. Also the handset picture, drawn unscaled.

#include "PhoneDocument.h"
#include "Tool.h"
#include "Toolbox.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>
#include <utility>

// Document pixel (x, y) is the zoom x zoom block of view pixels from
// (zoom x, zoom y). A view position lies in the cell of its coordinates
// divided by the zoom, truncating toward zero: -4..-1 fall in cell 0 like
// 0..4, and -9..-5 in cell -1.
QPoint CellAt(QPoint viewPosition, int zoom = tamvero::kZoom);
QRect CellRect(QPoint cell, int zoom = tamvero::kZoom);

// Draws its document at `zoom` view pixels per document pixel, crisp (no
// smoothing) at any device pixel ratio, and only the cells a repaint exposes.
// A tool's live outline (cells that change nothing yet) is drawn over it.
class DocumentView : public QWidget {
    Q_OBJECT
public:
    DocumentView(const tamvero::PhoneDocument& document, int zoom, QWidget* parent);

    const tamvero::PhoneDocument& document() const { return document_; }
    // Schedules the repaint of one cell, after its pixel has changed.
    void UpdateCell(QPoint cell) { update(CellRect(cell, zoom_)); }
    // Shows the cells in `colour` over the picture, row by row as the drawing
    // layer gives them, until replaced; no cells clears the outline.
    void SetPreview(tamvero::Cells cells, tamvero::Colour colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The view area the preview's cells cover.
    QRect PreviewRect() const;
    void PaintPreview(QPainter& painter) const;

    const tamvero::PhoneDocument& document_;
    int zoom_;
    tamvero::Cells preview_;
    tamvero::Colour previewColour_ = tamvero::Colour::Black;
};

// What a zoomed view asks of the window that owns its document: every
// change of the pixels goes through the window, which records it for undo
// and repaints both views.
class DocumentEditor {
public:
    virtual tamvero::Colour SelectedColour() const = 0;
    virtual void StartStroke(tamvero::DocumentKind kind) = 0;
    virtual void DrawCell(tamvero::DocumentKind kind, int x, int y, tamvero::Colour colour) = 0;
    virtual void FinishStroke() = 0;
    virtual void AbandonStroke() = 0;
    virtual void ChangeDocument(tamvero::DocumentKind kind, const QString& stepName,
                                const std::function<void(tamvero::PhoneDocument&)>& change) = 0;
    // The outline shows on every view of the kind's document.
    virtual void ShowPreview(tamvero::DocumentKind kind, tamvero::Cells cells,
                             tamvero::Colour colour) = 0;

protected:
    ~DocumentEditor() = default;
};

// The zoomed view of a page (pic, Logo, oboi, menu), where the user draws.
// It hands every press, move and release, with the cell under the pointer,
// to the tool chosen in the toolbox, and is that tool's canvas. After a
// press the view keeps the pointer until release (Qt's implicit grab), so
// moves outside it, at negative positions too, still arrive. A tool's live
// outline is drawn over the picture.
class ZoomedView : public DocumentView, private ToolCanvas {
    Q_OBJECT
public:
    ZoomedView(const tamvero::PhoneDocument& document, DocumentEditor& editor, const Toolbox& tools,
               QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // ToolCanvas
    const tamvero::PhoneDocument& Document() const override { return document(); }
    tamvero::Colour ChosenColour() const override { return editor_.SelectedColour(); }
    void StartStroke() override { editor_.StartStroke(document().kind()); }
    void DrawCell(tamvero::Cell cell, tamvero::Colour colour) override;
    void FinishStroke() override { editor_.FinishStroke(); }
    void AbandonStroke() override { editor_.AbandonStroke(); }
    void Change(const QString& stepName,
                const std::function<void(tamvero::PhoneDocument&)>& change) override;
    void ShowPreview(tamvero::Cells cells, tamvero::Colour colour) override
    {
        editor_.ShowPreview(document().kind(), std::move(cells), colour);
    }
    void ClearPreview() override { ShowPreview({}, tamvero::Colour::Black); }
    QWidget* Widget() override { return this; }

    PointerEvent Pointer(const QMouseEvent* event) const;

    DocumentEditor& editor_;
    const Toolbox& tools_;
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
