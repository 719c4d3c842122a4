#include "ConvertPictureDialog.h"

#include "Placement.h"

#include "ErrorBox.h"
#include "PicturePad.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

using tamvero::DitherMethod;
using tamvero::Fit;
using tamvero::Framing;

namespace {

// The choices in the order of their boxes.
constexpr Fit kFits[] = {Fit::Inside, Fit::Fill, Fit::Stretch, Fit::Actual};
constexpr DitherMethod kMethods[] = {DitherMethod::Auto,      DitherMethod::Best,
                                     DitherMethod::Threshold, DitherMethod::FloydSteinberg,
                                     DitherMethod::Atkinson,  DitherMethod::Ordered};

// The zoom slider's steps: an eighth of a doubling each, from about 10 % to
// 1600 %, so a wheel notch or a + feels the same at every size.
constexpr int kZoomStepsPerDoubling = 8;
constexpr int kLowestZoomStep = -26;  // 11 %
constexpr int kHighestZoomStep = 32;  // 1600 %

// The percentage for a slider step, 100 x 2^(step / 8) rounded and then clamped: step 0 gives 100,
// step 4 gives 141, step 8 gives 200 and step -26 gives 10.5, rounded to 11.
int ZoomPercentAt(int step)
{
    const double percent = 100.0 * std::exp2(static_cast<double>(step) / kZoomStepsPerDoubling);
    return std::clamp(static_cast<int>(std::lround(percent)), tamvero::kMinZoomPercent,
                      tamvero::kMaxZoomPercent);
}

// The picture may leave the page, not go further than a page away.
int ClampOffset(int offset, int pageSize) { return std::clamp(offset, -pageSize, pageSize); }

// Turns a value into its combo box index, which works only while the array and the box list their
// choices in the same order. A value not in the array selects the first choice.
template <typename T, std::size_t N>
int IndexOf(const T (&choices)[N], T value)
{
    for (std::size_t i = 0; i < N; ++i)
        if (choices[i] == value)
            return static_cast<int>(i);
    return 0;
}

// The panel's controls, scrolled where the panel is made smaller than they
// are. It asks for their whole size: a plain scroll area asks for at most
// a few dozen lines' worth.
class ControlsArea : public QScrollArea {
public:
    explicit ControlsArea(QWidget* parent)
        : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
    }
    QSize sizeHint() const override
    {
        return widget() != nullptr ? widget()->sizeHint() : QScrollArea::sizeHint();
    }
};

}  // namespace

QString ConvertPictureDialog::FileFilter()
{
    // The dialog shows the description, whose list is in lower case; it
    // matches by the last parenthesised list, which spells out both cases of
    // each letter, since file names here are case-sensitive (PHOTO.JPG).
    // The formats the decoders read, the same as the converter's: a file
    // the dialog offers is one the panel can open.
    QStringList extensions;
    for (const tamvero::PictureFormatInfo& format : tamvero::AvailablePictureFormats())
        for (const std::string& extension : format.extensions)
            extensions << QString::fromStdString(extension);
    // Sorted before either list is built, so the shown and the matched patterns come in the same
    // order.
    extensions.sort();
    QStringList shown, matched;
    for (const QString& extension : extensions) {
        shown << QStringLiteral("*.") + extension;
        QString pattern = QStringLiteral("*.");
        // Only letters become a pair: "jpg" gives *.[jJ][pP][gG], while a digit in an extension
        // stays as it is.
        for (const QChar c : extension)
            pattern += c.isLetter() ? QStringLiteral("[%1%2]").arg(c, c.toUpper()) : QString(c);
        matched << pattern;
    }
    return QStringLiteral("Pictures (%1) (%2)")
        .arg(shown.join(QLatin1Char(' ')), matched.join(QLatin1Char(' ')));
}

// The order matters: framing_ takes the default fit before the controls are built, the controls
// exist before the loader's signals are connected, since the slots use them, and the first Want
// comes last, when everything that answers it is in place. The loader is a child of the panel and
// is deleted with it.
ConvertPictureDialog::ConvertPictureDialog(Source source, int width, int height, QWidget* parent)
    : QDialog(parent),
      loader_(new PictureLoader(std::move(source), width, height, this)),
      width_(width),
      height_(height)
{
    setObjectName(QStringLiteral("ConvertPicture"));
    setWindowTitle(QStringLiteral("Convert picture"));
    framing_.fit = options_.fit;
    shown_ = framing_;
    BuildControls();
    connect(loader_, &PictureLoader::loaded, this, &ConvertPictureDialog::Loaded);
    connect(loader_, &PictureLoader::failed, this, &ConvertPictureDialog::Failed);
    connect(loader_, &PictureLoader::cancelled, this, [this] {
        if (!HasPicture())
            reject();  // stopped before there was anything to show
        else
            ShowFramingShown();
    });
    connect(loader_, &PictureLoader::slow, this, [this] { SetBusy(true); });
    connect(loader_, &PictureLoader::idle, this, [this] { SetBusy(false); });
    loader_->Want(framing_);
}

// The busy cursor belongs to the whole application, so a panel destroyed during a read must take
// it back, or it would outlast the panel. The loader and the progress bar, both children, still
// exist at this point.
ConvertPictureDialog::~ConvertPictureDialog() { SetBusy(false); }

// Adds a captioned row with a slider and a label that follows its value. The start value is set
// before anything is connected, so the label gets it directly. The label is as wide as "-100",
// which keeps the slider's length steady as digits come and go.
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
    auto* label = new QLabel(caption, this);
    label->setBuddy(slider);  // Alt and the caption's letter go to the slider
    form->addRow(label, row);
    return slider;
}

void ConvertPictureDialog::BuildControls()
{
    // The controls at the left, the page in small at the right (or folded
    // under them), the progress and the buttons below both. On a small
    // screen the panel may be smaller than its controls: they scroll, the
    // buttons stay.
    auto* outer = new QVBoxLayout(this);
    controls_ = new ControlsArea(this);
    controls_->setObjectName(QStringLiteral("Controls"));
    auto* content = new QWidget(controls_);
    columns_ = new QBoxLayout(QBoxLayout::LeftToRight, content);
    columns_->setContentsMargins(0, 0, 0, 0);
    controls_->setWidget(content);
    outer->addWidget(controls_, 1);
    auto* form = new QFormLayout;
    columns_->addLayout(form);

    fitBox_ = new QComboBox(this);
    fitBox_->setObjectName(QStringLiteral("FitBox"));
    fitBox_->addItems({QStringLiteral("Fit inside"), QStringLiteral("Fill"),
                       QStringLiteral("Stretch"), QStringLiteral("Actual size")});
    fitBox_->setCurrentIndex(IndexOf(kFits, options_.fit));
    form->addRow(QStringLiteral("&Fit:"), fitBox_);

    methodBox_ = new QComboBox(this);
    methodBox_->setObjectName(QStringLiteral("MethodBox"));
    methodBox_->addItems({QStringLiteral("Auto"), QStringLiteral("Best (tone and detail)"),
                          QStringLiteral("Threshold"), QStringLiteral("Floyd-Steinberg"),
                          QStringLiteral("Atkinson"), QStringLiteral("Ordered 8x8")});
    methodBox_->setCurrentIndex(IndexOf(kMethods, options_.method));
    form->addRow(QStringLiteral("&Method:"), methodBox_);
    chosen_ = new QLabel(this);
    chosen_->setObjectName(QStringLiteral("ChosenMethod"));
    // Empty until the first result, and whenever a method is named: it
    // keeps a line's height, so the panel's size, measured before, holds.
    chosen_->setMinimumHeight(chosen_->fontMetrics().height());
    // Its text is shorter than the controls above it: it never widens the
    // panel (under wine an empty label asked for 1,260 pixels).
    chosen_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    form->addRow(QString(), chosen_);
    detail_ = AddSlider(form, "DetailSlider", QStringLiteral("&Detail:"), 0, tamvero::kDetailLimit,
                        options_.detail);

    brightness_ = AddSlider(form, "BrightnessSlider", QStringLiteral("&Brightness:"),
                            -tamvero::kToneLimit, tamvero::kToneLimit, options_.brightness);
    contrast_ = AddSlider(form, "ContrastSlider", QStringLiteral("Co&ntrast:"),
                          -tamvero::kToneLimit, tamvero::kToneLimit, options_.contrast);
    threshold_ = AddSlider(form, "ThresholdSlider", QStringLiteral("&Threshold:"), 0, 255, 128);

    invert_ = new QCheckBox(QStringLiteral("&Invert"), this);
    invert_->setObjectName(QStringLiteral("InvertBox"));
    form->addRow(QString(), invert_);
    linearLight_ = new QCheckBox(QStringLiteral("&Linear light"), this);
    linearLight_->setObjectName(QStringLiteral("LinearLightBox"));
    linearLight_->setToolTip(
        QStringLiteral("Halftones keep the photo's brightness: darker than the plain look"));
    form->addRow(QString(), linearLight_);

    zoom_ = new QSlider(Qt::Horizontal, this);
    zoom_->setObjectName(QStringLiteral("ZoomSlider"));
    zoom_->setRange(kLowestZoomStep, kHighestZoomStep);
    zoom_->setValue(0);
    zoom_->setPageStep(kZoomStepsPerDoubling);
    auto* zoomShown = new QLabel(QStringLiteral("100 %"), this);
    zoomShown->setObjectName(QStringLiteral("ZoomLabel"));
    zoomShown->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("1600 %")));
    zoomShown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(zoom_, &QSlider::valueChanged, zoomShown, [zoomShown](int step) {
        zoomShown->setText(QStringLiteral("%1 %").arg(ZoomPercentAt(step)));
    });
    auto* zoomRow = new QHBoxLayout;
    zoomRow->addWidget(zoom_, 1);
    zoomRow->addWidget(zoomShown);
    auto* zoomLabel = new QLabel(QStringLiteral("&Zoom:"), this);
    zoomLabel->setBuddy(zoom_);
    form->addRow(zoomLabel, zoomRow);

    // The page in small: drag it, or arrow keys, to move the picture under it.
    pad_ = new PicturePad(width_, height_, this);
    pad_->setObjectName(QStringLiteral("PicturePad"));
    position_ = new QLabel(QStringLiteral("0, 0"), this);
    position_->setObjectName(QStringLiteral("PositionLabel"));
    auto* padColumn = new QVBoxLayout;
    auto* padLabel = new QLabel(QStringLiteral("&Position:"), this);
    padLabel->setBuddy(pad_);
    padColumn->addWidget(padLabel);
    padColumn->addWidget(pad_);
    padColumn->addWidget(position_);
    padColumn->addStretch(1);
    columns_->addLayout(padColumn);
    connect(pad_, &PicturePad::moveBy, this, &ConvertPictureDialog::MovePicture);
    connect(pad_, &PicturePad::zoomBy, this, &ConvertPictureDialog::ZoomPicture);
    // + and - zoom wherever the focus is in the panel (none of its controls
    // takes them); = is + without Shift on many keyboards.
    const std::pair<QKeySequence, int> zoomKeys[] = {
        {QKeySequence(Qt::Key_Plus), 1},
        {QKeySequence(Qt::Key_Equal), 1},
        {QKeySequence(Qt::KeypadModifier | Qt::Key_Plus), 1},
        {QKeySequence(Qt::Key_Minus), -1},
        {QKeySequence(Qt::KeypadModifier | Qt::Key_Minus), -1},
    };
    for (const auto& [key, steps] : zoomKeys)
        connect(new QShortcut(key, this), &QShortcut::activated, this,
                [this, steps = steps] { ZoomPicture(steps); });

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setVisible(false);
    // Keep its place, so the panel does not jump when it shows. Its width
    // is the panel's, never its own hint: the Windows style asks for wide
    // chunks, and so for a bar as wide as the unfolded panel, which kept
    // the folded one from fitting beside the window.
    QSizePolicy keep = progress_->sizePolicy();
    keep.setHorizontalPolicy(QSizePolicy::Ignored);
    keep.setRetainSizeWhenHidden(true);
    progress_->setSizePolicy(keep);
    outer->addWidget(progress_);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(50);
    connect(progressTimer_, &QTimer::timeout, this,
            [this] { progress_->setValue(loader_->Progress()); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setEnabled(false);  // until there is a result to keep
    outer->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(fitBox_, &QComboBox::currentIndexChanged, this, &ConvertPictureDialog::ReadControls);
    connect(methodBox_, &QComboBox::currentIndexChanged, this, &ConvertPictureDialog::ReadControls);
    connect(invert_, &QCheckBox::toggled, this, &ConvertPictureDialog::ReadControls);
    connect(linearLight_, &QCheckBox::toggled, this, &ConvertPictureDialog::ReadControls);
    connect(brightness_, &QSlider::valueChanged, this, &ConvertPictureDialog::ReadControls);
    connect(contrast_, &QSlider::valueChanged, this, &ConvertPictureDialog::ReadControls);
    connect(detail_, &QSlider::valueChanged, this, &ConvertPictureDialog::ReadControls);
    connect(zoom_, &QSlider::valueChanged, this, &ConvertPictureDialog::ReadControls);
    connect(&worker_, &DitherWorker::ready, this, [this](const std::vector<std::uint8_t>& black) {
        result_ = black;
        ShowChosenMethod(false);
        pad_->Show(result_);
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
    options_.fit = kFits[fitBox_->currentIndex()];
    options_.method = kMethods[methodBox_->currentIndex()];
    options_.brightness = brightness_->value();
    options_.contrast = contrast_->value();
    options_.invert = invert_->isChecked();
    options_.linearLight = linearLight_->isChecked();
    options_.detail = detail_->value();
    if (thresholdChosen_)
        options_.threshold = threshold_->value();
    Framing wanted = framing_;
    wanted.fit = options_.fit;
    wanted.zoomPercent = ZoomPercentAt(zoom_->value());
    if (wanted != framing_) {
        framing_ = wanted;
        Reframe();
        return;
    }
    if (HasPicture())
        Redither();
}

void ConvertPictureDialog::MovePicture(int dx, int dy)
{
    // The sum is clamped, not the move: on a page 96 wide, offset 90 moved by 10 stops at 96.
    framing_.offsetX = ClampOffset(framing_.offsetX + dx, width_);
    framing_.offsetY = ClampOffset(framing_.offsetY + dy, height_);
    Reframe();
}

void ConvertPictureDialog::ZoomPicture(int steps)
{
    // The slider says what the zoom is; its move reframes.
    zoom_->setValue(zoom_->value() + steps);
}

void ConvertPictureDialog::Reframe()
{
    // Shows the offset asked for at once, even if the picture follows only after a read;
    // ShowFramingShown puts it back if that read fails.
    position_->setText(QStringLiteral("%1, %2").arg(framing_.offsetX).arg(framing_.offsetY));
    if (loader_->Want(framing_) && HasPicture())
        Rescale();
    // else: the file is read again, and the result shown stays until it is done
}

void ConvertPictureDialog::Loaded()
{
    // The kept intermediate changed: serve the framing asked for last, if it
    // holds it (else a read for it is under way).
    const bool first = !HasPicture();
    // The place "Fill" cuts around, found once in the whole picture's cells
    // as the converter finds it; drag and zoom move from there.
    if (!focusFound_ && loader_->Whole() != nullptr) {
        focusFound_ = true;
        std::tie(framing_.focusX, framing_.focusY) =
            tamvero::FindFocus(*loader_->Whole(), width_, height_);
    }
    if (!loader_->Want(framing_))
        return;
    Rescale();
    if (first) {
        ok_->setEnabled(true);
        pad_->setFocus(Qt::OtherFocusReason);
    }
}

void ConvertPictureDialog::Failed(const QString& message)
{
    ShowErrorBox(this, message);
    if (!HasPicture()) {
        readFailed_ = true;
        reject();
    } else
        ShowFramingShown();
}

// Goes back to the framing of the result on show. Method, tone and threshold stay as they are,
// since they need no read and already apply to that result.
void ConvertPictureDialog::ShowFramingShown()
{
    framing_ = shown_;
    // Without this, setting the fit box would run ReadControls with the old zoom still on the
    // slider and ask for yet another framing, starting a new read.
    updating_ = true;
    fitBox_->setCurrentIndex(IndexOf(kFits, shown_.fit));
    options_.fit = shown_.fit;
    // The inverse of ZoomPercentAt, rounded to the nearest step because percentages are whole: 141
    // % gives 8 x log2(1.41) = 3.97, so step 4.
    zoom_->setValue(static_cast<int>(
        std::lround(kZoomStepsPerDoubling * std::log2(shown_.zoomPercent / 100.0))));
    updating_ = false;
    position_->setText(QStringLiteral("%1, %2").arg(shown_.offsetX).arg(shown_.offsetY));
}

void ConvertPictureDialog::SetBusy(bool busy)
{
    // Override cursors are stacked, so each set needs exactly one restore. Ignoring a repeated
    // state keeps them paired, also for the call from the destructor.
    if (busy == busyShown_)
        return;
    busyShown_ = busy;
    // Set before the bar appears, so it does not open with the value of the last read.
    progress_->setValue(loader_->Progress());
    progress_->setVisible(busy);
    if (busy) {
        progressTimer_->start();
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        progressTimer_->stop();
        QGuiApplication::restoreOverrideCursor();
    }
}

void ConvertPictureDialog::keyPressEvent(QKeyEvent* event)
{
    // + and - that no control took (the shortcuts above need the panel to
    // be the active window).
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: ZoomPicture(1); return;
    case Qt::Key_Minus: ZoomPicture(-1); return;
    default: break;
    }
    // Escape stops a read first; with nothing read yet that closes the panel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && loader_->Busy()) {
        // Whether the panel closes is decided by the loader's cancelled signal, not here: it
        // rejects only when there is no picture.
        loader_->Cancel();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Call only after the loader's Want has returned true for framing_: what Holding returns is
// dereferenced unchecked. page_ and shown_ change together, and page_ must be new before the
// threshold and the method are worked out from it.
void ConvertPictureDialog::Rescale()
{
    page_ = tamvero::ScaleReduced(*loader_->Holding(framing_), width_, height_, framing_);
    shown_ = framing_;
    ShowAutomaticThreshold();
    Redither();
}

// Moves only the slider, to the level computed from page_; options_.threshold is left alone.
void ConvertPictureDialog::ShowAutomaticThreshold()
{
    if (thresholdChosen_)
        return;
    updating_ = true;
    threshold_->setValue(tamvero::OtsuThreshold(page_));
    updating_ = false;
}

void ConvertPictureDialog::ShowChosenMethod(bool searching)
{
    const DitherMethod chosen = tamvero::ChosenMethod(page_, options_);
    threshold_->setEnabled(chosen == DitherMethod::Threshold);
    detail_->setEnabled(chosen == DitherMethod::Best);
    linearLight_->setEnabled(chosen != DitherMethod::Threshold);
    const bool named = options_.method != DitherMethod::Auto;
    if (chosen == DitherMethod::Threshold)
        chosen_->setText(named ? QString() : QStringLiteral("A drawing: Threshold"));
    else if (chosen != DitherMethod::Best)
        chosen_->clear();
    // Until the search's page comes, the page shown is a quick stand-in that
    // changes a moment after the user's move: the note says why.
    else if (searching)
        chosen_->setText(named ? QStringLiteral("Refining...")
                               : QStringLiteral("A photo: refining..."));
    else
        chosen_->setText(named ? QString() : QStringLiteral("A photo: tone and detail"));
}

void ConvertPictureDialog::Redither()
{
    const bool search = tamvero::ChosenMethod(page_, options_) == DitherMethod::Best;
    ShowChosenMethod(search);
    if (search) {
        // Floyd-Steinberg with the same tone stands in until the search is done.
        tamvero::OneBitOptions fast = options_;
        fast.method = DitherMethod::FloydSteinberg;
        result_ = tamvero::Dither(page_, fast);
        worker_.Start(page_, options_);
    } else {
        worker_.Cancel();
        result_ = tamvero::Dither(page_, options_);
    }
    pad_->Show(result_);
    emit previewChanged();
}

void ConvertPictureDialog::accept()
{
    if (std::optional<std::vector<std::uint8_t>> best = worker_.Wait()) {
        result_ = std::move(*best);
        ShowChosenMethod(false);
        emit previewChanged();
    }
    QDialog::accept();
}

void ConvertPictureDialog::Abandon()
{
    // A read or search finishing later would otherwise show its page again.
    disconnect(loader_, nullptr, this, nullptr);
    disconnect(&worker_, nullptr, this, nullptr);
    loader_->Cancel();
    worker_.Cancel();
    SetBusy(false);
    reject();
}

int ConvertPictureDialog::Run()
{
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    // Without a window manager (a bare X server) nothing else activates it.
    activateWindow();
    if (isVisible())  // not already closed by a read that failed at once
        loop.exec(QEventLoop::DialogExec);
    return result();
}

void ConvertPictureDialog::Fold(bool folded)
{
    columns_->setDirection(folded ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Not shown yet, the widgets tell no layout of their new sizes: ask again.
    columns_->invalidate();
    controls_->updateGeometry();
    layout()->invalidate();
}

void ConvertPictureDialog::PlaceBeside(QWidget& window, const QWidget& page)
{
    ::PlaceBeside(*this, window, &page, [this](bool folded) { Fold(folded); });
    // Where the panel has room for all its controls, none may scroll: its
    // layout may otherwise give them a pixel less than they ask for.
    const QSize whole = sizeHint();
    if (width() >= whole.width() && height() >= whole.height())
        controls_->setMinimumSize(controls_->widget()->minimumSizeHint());
}
