/*
 * Builds a dialog whose three inputs all feed one signal, changed, which redraws the preview here
 * and which TextTool also uses to redraw the text on the picture. The preview draws the cells from
 * TextCells, the function that also supplies the final drawing, so both show the same glyph
 * pixels. Text and Font read the controls directly, so they still answer after the dialog has
 * closed.
 */
#include "TextDialog.h"

#include "TextTool.h"

#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>

#include <algorithm>

namespace {

constexpr int kPreviewZoom = 2;
// Wide enough for the screen picture's width at the preview's zoom.
constexpr QSize kPreviewSize(112 * kPreviewZoom, 40);

}  // namespace

TextDialog::TextDialog(const QString& text, const QFont& font, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TextDialog"));
    setWindowTitle(QStringLiteral("Text"));

    text_ = new QLineEdit(text, this);
    text_->setObjectName(QStringLiteral("TextEdit"));
    family_ = new QFontComboBox(this);
    family_->setObjectName(QStringLiteral("FontBox"));
    family_->setCurrentFont(font);
    size_ = new QSpinBox(this);
    size_->setObjectName(QStringLiteral("SizeBox"));
    size_->setRange(4, 96);
    // pixelSize() is -1 for a font sized in points, and 11 is used then. The spin box holds other
    // values to its range, so 120 becomes 96.
    size_->setValue(font.pixelSize() > 0 ? font.pixelSize() : 11);
    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("TextPreview"));
    preview_->setFixedSize(kPreviewSize);
    preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout(this);
    // Alt and the caption's letter go to the control; O and C are the
    // buttons' (OK, Cancel).
    form->addRow(QStringLiteral("&Text:"), text_);
    form->addRow(QStringLiteral("&Font:"), family_);
    form->addRow(QStringLiteral("&Size (pixels):"), size_);
    form->addRow(new QLabel(QStringLiteral("Preview:"), this), preview_);  // nothing to focus
    form->addRow(buttons);

    connect(text_, &QLineEdit::textChanged, this, &TextDialog::changed);
    connect(family_, &QFontComboBox::currentFontChanged, this, &TextDialog::changed);
    connect(size_, &QSpinBox::valueChanged, this, &TextDialog::changed);
    connect(this, &TextDialog::changed, this, &TextDialog::UpdatePreview);
    text_->selectAll();
    // Nothing was connected when the controls got their first values, so the first preview is
    // drawn by hand.
    UpdatePreview();
}

QString TextDialog::Text() const { return text_->text(); }

QFont TextDialog::Font() const
{
    QFont font = family_->currentFont();
    font.setPixelSize(size_->value());
    return font;
}

void TextDialog::UpdatePreview()
{
    const QSize cells = kPreviewSize / kPreviewZoom;
    QImage image(cells, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Starting at 1, 1 leaves a one-cell margin; text running past the 112 by 20 cells is cut off.
    for (tamvero::Cell cell : TextCells(Text(), Font(), {1, 1}))
        if (image.rect().contains(cell.x, cell.y))
            image.setPixel(cell.x, cell.y, qRgb(0, 0, 0));
    // The default fast scaling turns each cell into a crisp 2 by 2 block.
    preview_->setPixmap(QPixmap::fromImage(image.scaled(kPreviewSize)));
}
