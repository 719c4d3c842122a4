#include "TextTool.h"

#include "PictureOperations.h"
#include "Placement.h"
#include "TextDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>

tamvero::Cells TextCells(const QString& text, const QFont& font, tamvero::Cell at)
{
    if (text.isEmpty())
        return {};
    QFont crisp = font;
    crisp.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(crisp);
    // The glyphs' ink can reach beyond the advance and the line (italics,
    // a 'j' before the origin): paint into a box with room on every side.
    const QRect ink = metrics.boundingRect(text).united(
        QRect(0, -metrics.ascent(), metrics.horizontalAdvance(text), metrics.height()));
    QImage image(ink.size() + QSize(2, 2), QImage::Format_Mono);
    image.fill(1);  // index 1 of the one-bit colour table is white
    {
        QPainter painter(&image);
        painter.setFont(crisp);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(1 - ink.left(), 1 - ink.top()), text);
    }
    // The origin is on the baseline; the text's top is at the line's top.
    const int left = at.x - 1 + ink.left();
    const int top = at.y - 1 + ink.top() + metrics.ascent();
    tamvero::Cells cells;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelIndex(x, y) == 0)
                cells.push_back({left + x, top + y});
    return cells;
}

TextTool::TextTool()
    : font_(QApplication::font())
{
    font_.setPixelSize(11);
}

void TextTool::Press(ToolCanvas& canvas, const PointerEvent& event)
{
    const std::optional<tamvero::Colour> colour = ButtonColour(canvas, event.button);
    if (colour && event.buttons == event.button)
        click_ = Click{&canvas, event.button, *colour, event.cell};
}

void TextTool::Release(ToolCanvas& canvas, const PointerEvent& event)
{
    if (!click_ || click_->canvas != &canvas || event.button != click_->button)
        return;
    const Click click = *click_;
    click_.reset();
    AskAndDraw(click);
}

void TextTool::AskAndDraw(const Click& click)
{
    ToolCanvas& canvas = *click.canvas;
    QWidget* window = canvas.Widget()->window();
    TextDialog dialog(text_, font_, window);
    PlaceBeside(dialog, *window, canvas.Widget());  // the text shows live on the page
    const auto preview = [&] {
        canvas.ShowPreview(TextCells(dialog.Text(), dialog.Font(), click.cell), click.colour);
    };
    QObject::connect(&dialog, &TextDialog::changed, preview);
    preview();
    const bool accepted = dialog.exec() == QDialog::Accepted;
    canvas.ClearPreview();
    if (!accepted)
        return;
    text_ = dialog.Text();
    font_ = dialog.Font();
    const tamvero::Cells cells = TextCells(text_, font_, click.cell);
    canvas.Change(QStringLiteral("Text"), [&](tamvero::PhoneDocument& document) {
        tamvero::PaintCells(document, cells, click.colour);
    });
}
