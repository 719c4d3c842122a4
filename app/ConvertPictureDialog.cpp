#include "ConvertPictureDialog.h"

#include "Placement.h"

#include "ErrorBox.h"
#include "FileName.h"
#include "ImageBuffer.h"
#include "PictureDecoder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <map>
#include <memory>

using tamvero::DitherMethod;
using tamvero::Fit;

namespace {

// The choices in the order of their boxes.
constexpr Fit kFits[] = {Fit::Inside, Fit::Fill, Fit::Stretch, Fit::Actual};
constexpr DitherMethod kMethods[] = {DitherMethod::Best, DitherMethod::Threshold,
                                     DitherMethod::FloydSteinberg, DitherMethod::Atkinson,
                                     DitherMethod::Ordered};

template <typename T, std::size_t N>
int IndexOf(const T (&choices)[N], T value)
{
    for (std::size_t i = 0; i < N; ++i)
        if (choices[i] == value)
            return static_cast<int>(i);
    return 0;
}

}  // namespace

QString ConvertPictureDialog::FileFilter()
{
    // The dialog shows the description, whose list is in lower case; it
    // matches by the last parenthesised list, which spells out both cases of
    // each letter, since file names here are case-sensitive (PHOTO.JPG).
    QStringList shown, matched;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        const QString extension = QString::fromLatin1(format).toLower();
        shown << QStringLiteral("*.") + extension;
        QString pattern = QStringLiteral("*.");
        for (const QChar c : extension)
            pattern += c.isLetter() ? QStringLiteral("[%1%2]").arg(c, c.toUpper()) : QString(c);
        matched << pattern;
    }
    return QStringLiteral("Pictures (%1) (%2)")
        .arg(shown.join(QLatin1Char(' ')), matched.join(QLatin1Char(' ')));
}

ConvertPictureDialog::Source ConvertPictureDialog::FromFile(const QString& fileName, int width,
                                                            int height)
{
    (void)width, (void)height;  // the dialog passes its page's
    const std::string name = Utf8FileName(fileName);
    return [name](Fit fit, int pageWidth, int pageHeight) {
        const tamvero::Framing framing{fit};
        return tamvero::ScaleReduced(tamvero::DecodeReduced(name, pageWidth, pageHeight, framing),
                                     pageWidth, pageHeight, framing);
    };
}

ConvertPictureDialog::Source ConvertPictureDialog::FromImage(const QImage& image)
{
    auto buffer = std::make_shared<tamvero::PixelBuffer>(tamvero::ToPixelBuffer(image));
    return [buffer](Fit fit, int width, int height) {
        return tamvero::ScaleToArea(*buffer, width, height, fit);
    };
}

ConvertPictureDialog::ConvertPictureDialog(Source source, int width, int height, QWidget* parent)
    : QDialog(parent),
      source_(std::move(source)),
      width_(width),
      height_(height)
{
    setObjectName(QStringLiteral("ConvertPicture"));
    setWindowTitle(QStringLiteral("Convert picture"));
    BuildControls();
    Rescale();  // throws for a picture that cannot be read
    ShowAutomaticThreshold();
    Redither();
}

QSlider* ConvertPictureDialog::AddSlider(QFormLayout* form, const char* name,
                                         const QString& caption, int low, int high, int value)
{
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QLatin1String(name));
    slider->setRange(low, high);
    slider->setValue(value);
    slider->setPageStep(10);
    auto* shown = new QLabel(QString::number(value), this);
    shown->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-100")));
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(slider, &QSlider::valueChanged, shown, [shown](int v) { shown->setNum(v); });
    auto* row = new QHBoxLayout;
    row->addWidget(slider, 1);
    row->addWidget(shown);
    form->addRow(caption, row);
    return slider;
}

void ConvertPictureDialog::BuildControls()
{
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    outer->addLayout(form);

    fitBox_ = new QComboBox(this);
    fitBox_->setObjectName(QStringLiteral("FitBox"));
    fitBox_->addItems({QStringLiteral("Fit inside"), QStringLiteral("Fill"),
                       QStringLiteral("Stretch"), QStringLiteral("Actual size")});
    fitBox_->setCurrentIndex(IndexOf(kFits, options_.fit));
    form->addRow(QStringLiteral("Fit:"), fitBox_);

    methodBox_ = new QComboBox(this);
    methodBox_->setObjectName(QStringLiteral("MethodBox"));
    methodBox_->addItems({QStringLiteral("Best (tone and detail)"), QStringLiteral("Threshold"),
                          QStringLiteral("Floyd-Steinberg"), QStringLiteral("Atkinson"),
                          QStringLiteral("Ordered 8x8")});
    methodBox_->setCurrentIndex(IndexOf(kMethods, options_.method));
    form->addRow(QStringLiteral("Method:"), methodBox_);
    chosen_ = new QLabel(this);
    chosen_->setObjectName(QStringLiteral("ChosenMethod"));
    form->addRow(QString(), chosen_);
    detail_ = AddSlider(form, "DetailSlider", QStringLiteral("Detail:"), 0, tamvero::kDetailLimit,
                        options_.detail);

    brightness_ = AddSlider(form, "BrightnessSlider", QStringLiteral("Brightness:"),
                            -tamvero::kToneLimit, tamvero::kToneLimit, options_.brightness);
    contrast_ = AddSlider(form, "ContrastSlider", QStringLiteral("Contrast:"), -tamvero::kToneLimit,
                          tamvero::kToneLimit, options_.contrast);
    threshold_ = AddSlider(form, "ThresholdSlider", QStringLiteral("Threshold:"), 0, 255, 128);

    invert_ = new QCheckBox(QStringLiteral("Invert"), this);
    invert_->setObjectName(QStringLiteral("InvertBox"));
    form->addRow(QString(), invert_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    outer->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(fitBox_, &QComboBox::currentIndexChanged, this, &ConvertPictureDialog::ReadControls);
    connect(methodBox_, &QComboBox::currentIndexChanged, this, &ConvertPictureDialog::ReadControls);
    connect(invert_, &QCheckBox::toggled, this, &ConvertPictureDialog::ReadControls);
    connect(brightness_, &QSlider::valueChanged, this, &ConvertPictureDialog::ReadControls);
    connect(contrast_, &QSlider::valueChanged, this, &ConvertPictureDialog::ReadControls);
    connect(detail_, &QSlider::valueChanged, this, &ConvertPictureDialog::ReadControls);
    connect(&worker_, &DitherWorker::ready, this, [this](const std::vector<std::uint8_t>& black) {
        result_ = black;
        emit previewChanged();
    });
    // A move of the threshold slider by the user fixes the threshold.
    connect(threshold_, &QSlider::valueChanged, this, [this] {
        if (updating_)
            return;
        thresholdChosen_ = true;
        ReadControls();
    });
}

void ConvertPictureDialog::ReadControls()
{
    if (updating_)
        return;
    const Fit oldFit = options_.fit;
    options_.fit = kFits[fitBox_->currentIndex()];
    options_.method = kMethods[methodBox_->currentIndex()];
    options_.brightness = brightness_->value();
    options_.contrast = contrast_->value();
    options_.invert = invert_->isChecked();
    options_.detail = detail_->value();
    if (thresholdChosen_)
        options_.threshold = threshold_->value();
    if (options_.fit != oldFit) {
        try {
            Rescale();
        } catch (const std::exception& e) {
            // The full size for "Actual size" may be more than the reader
            // allows: keep the fit that worked.
            options_.fit = oldFit;
            const QSignalBlocker blocker(fitBox_);
            fitBox_->setCurrentIndex(IndexOf(kFits, oldFit));
            ShowErrorBox(this, QString::fromStdString(e.what()));
            return;
        }
        ShowAutomaticThreshold();
    }
    Redither();
}

void ConvertPictureDialog::Rescale()
{
    page_ = source_(options_.fit, width_, height_);
}

void ConvertPictureDialog::ShowAutomaticThreshold()
{
    if (thresholdChosen_)
        return;
    updating_ = true;
    threshold_->setValue(tamvero::OtsuThreshold(page_));
    updating_ = false;
}

void ConvertPictureDialog::ShowChosenMethod()
{
    const DitherMethod chosen = tamvero::ChosenMethod(page_, options_);
    threshold_->setEnabled(chosen == DitherMethod::Threshold);
    detail_->setEnabled(chosen == DitherMethod::Best);
    if (options_.method != DitherMethod::Best)
        chosen_->clear();
    else if (chosen == DitherMethod::Threshold)
        chosen_->setText(QStringLiteral("A drawing: Threshold"));
    else
        chosen_->setText(QStringLiteral("A photo: tone and detail"));
}

void ConvertPictureDialog::Redither()
{
    ShowChosenMethod();
    if (tamvero::ChosenMethod(page_, options_) == DitherMethod::Best) {
        // Floyd-Steinberg with the same tone stands in until the search is done.
        tamvero::OneBitOptions fast = options_;
        fast.method = DitherMethod::FloydSteinberg;
        result_ = tamvero::Dither(page_, fast);
        worker_.Start(page_, options_);
    } else {
        worker_.Cancel();
        result_ = tamvero::Dither(page_, options_);
    }
    emit previewChanged();
}

void ConvertPictureDialog::accept()
{
    if (std::optional<std::vector<std::uint8_t>> best = worker_.Wait()) {
        result_ = std::move(*best);
        emit previewChanged();
    }
    QDialog::accept();
}

void ConvertPictureDialog::PlaceBeside(const QWidget& window) { ::PlaceBeside(*this, window); }
