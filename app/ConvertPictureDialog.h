#pragma once
// The "Convert picture" panel of File, Import picture...: how a photo or a
// logo becomes the page's one-bit picture. While its controls move, the
// result goes to whoever listens to previewChanged (the main window shows it
// on the page and the handset); the panel itself changes no document.
//
// Scaling happens once per source and fit (ScaleToArea); a move of a slider
// only dithers the scaled page again. The fast methods do that well within a
// frame; for "Best (tone and detail)" the panel shows Floyd-Steinberg at once
// and the best result when DitherWorker has it. OK waits for that result, so
// the page always gets what the panel showed last, and the converter's bytes.

#include "Dither.h"
#include "DitherWorker.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QSlider;

class ConvertPictureDialog : public QDialog {
    Q_OBJECT
public:
    // The picture scaled onto a width x height page for a fit. Throws
    // tamvero::PictureError when it cannot be read.
    using Source = std::function<tamvero::ScaledPicture(tamvero::Fit, int width, int height)>;
    // A file, decoded for the page and the fit as the converter does.
    static Source FromFile(const QString& fileName, int width, int height);
    // An image already in memory (a paste), taken at its full size.
    static Source FromImage(const QImage& image);

    // The open dialog's filter: every format the image reader has here, in
    // any letter case, e.g. "Pictures (*.bmp *.gif *.jpeg *.jpg *.png ...)".
    static QString FileFilter();

    // For a width x height page. Reads the picture for the default fit and
    // computes the first result: a picture that cannot be read throws here,
    // before the panel is shown.
    ConvertPictureDialog(Source source, int width, int height, QWidget* parent);

    // Moves the panel beside `window`, where it hides neither the page nor
    // the handset: right of it, else left, below or above, as the screen has
    // room; else into the screen's bottom-left corner.
    void PlaceBeside(const QWidget& window);

    const tamvero::OneBitOptions& Options() const { return options_; }
    // The picture scaled for the current fit, and the one-bit result.
    const tamvero::ScaledPicture& Page() const { return page_; }
    const std::vector<std::uint8_t>& Result() const { return result_; }
    // Whether the result shown is still the fast stand-in for the best one.
    bool Refining() const { return worker_.Pending(); }

    void accept() override;

signals:
    void previewChanged();

private:
    void BuildControls();
    QSlider* AddSlider(QFormLayout* form, const char* name, const QString& caption, int low,
                       int high, int value);
    // A control moved: read them all, then scale (when the fit changed) and dither.
    void ReadControls();
    void Rescale();
    void Redither();
    // The threshold follows the picture (Otsu's level) until the user moves it.
    void ShowAutomaticThreshold();
    // Enables the controls the chosen method uses and says what Best chose.
    void ShowChosenMethod();

    Source source_;
    int width_;
    int height_;
    tamvero::OneBitOptions options_;
    tamvero::ScaledPicture page_;
    std::vector<std::uint8_t> result_;
    bool thresholdChosen_ = false;
    bool updating_ = false;  // controls being set by the panel, not the user

    QComboBox* fitBox_ = nullptr;
    QComboBox* methodBox_ = nullptr;
    QSlider* brightness_ = nullptr;
    QSlider* contrast_ = nullptr;
    QSlider* threshold_ = nullptr;
    QSlider* detail_ = nullptr;
    QLabel* chosen_ = nullptr;
    DitherWorker worker_;
    QCheckBox* invert_ = nullptr;
};
