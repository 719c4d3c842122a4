#pragma once
// The "Convert picture" panel of File, Import picture...: how a photo or a
// logo becomes the page's one-bit picture. While its controls move, the
// result goes to whoever listens to previewChanged (the main window shows it
// on the page and the handset); the panel itself changes no document.
//
// The picture is read off the GUI thread (PictureLoader), with a progress
// bar for a read that takes more than a moment; Escape stops it. What the
// panel shows is always a finished result: a fit, a zoom or a move of the
// picture under the page (PicturePad, or a drag on the page's zoomed view)
// is scaled from the kept intermediate, and only a framing that needs more
// detail reads the file again, the last result staying up meanwhile.
//
// A move of a slider only dithers the scaled page again. The fast methods do
// that well within a frame; for "Best (tone and detail)" the panel shows
// Floyd-Steinberg at once and the best result when DitherWorker has it,
// its note under the method saying meanwhile that the search is under way.
// OK waits for that result, so the page always gets what the panel showed
// last, and the converter's bytes.

#include "Dither.h"
#include "DitherWorker.h"
#include "PictureLoader.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

class PicturePad;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QTimer;

class ConvertPictureDialog : public QDialog {
    Q_OBJECT
public:
    // Where the picture comes from: a file (PictureLoader::FromFile) or an
    // image in memory (PictureLoader::FromImage), for the panel's page size.
    using Source = PictureLoader::Reduce;

    // The open dialog's filter: every format the picture decoders read, in
    // any letter case, e.g. "Pictures (*.bmp *.dib *.gif *.jpeg *.jpg ...)".
    static QString FileFilter();

    // For a width x height page. Starts reading the picture for the default
    // framing; the first result follows (previewChanged). A picture that
    // cannot be read shows why in an error box and closes the panel.
    ConvertPictureDialog(Source source, int width, int height, QWidget* parent);
    ~ConvertPictureDialog() override;

    // The panel closed because its picture could not be read.
    bool ReadFailed() const { return readFailed_; }

    // Moves the panel beside `window` (see PlanPlacement): where the screen
    // has no room beside it, even with the window moved over, the panel
    // goes over the rest of the window, clear of `page` (its zoomed view),
    // its picture folded under its controls, smaller if it must be, its
    // controls then scrolling.
    void PlaceBeside(QWidget& window, const QWidget& page);
    // The small page under the controls (true) or beside them.
    void Fold(bool folded);

    const tamvero::OneBitOptions& Options() const { return options_; }
    // The picture scaled for the framing shown, and the one-bit result: what
    // OK keeps. Empty until the first read has finished.
    const tamvero::ScaledPicture& Page() const { return page_; }
    const std::vector<std::uint8_t>& Result() const { return result_; }

    void accept() override;
    // Closes the panel as Cancel does, with its read and search stopped at
    // once and nothing more from them (Cancel leaves both to the panel's
    // end): for a close of the main window, which asks its question while
    // the panel's frame is still on the stack.
    void Abandon();

    // Shows the panel and waits in an event loop of its own until it is
    // closed; returns its result (QDialog::Accepted or Rejected). Unlike
    // exec(), it blocks no window: the page's zoomed view in the parent
    // window takes the drags that move the picture, and ViewDrag holds back
    // the rest of that window's input. As a transient of its parent, the
    // panel stays above it.
    int Run();

    // The fit, zoom and offset of the result shown.
    const tamvero::Framing& ShownFraming() const { return shown_; }
    bool HasPicture() const { return !result_.empty(); }
    // A read of the file is running.
    bool Busy() const { return loader_->Busy(); }

    // Moves the picture under the page by page pixels, and zooms it by steps
    // of an eighth of a doubling (negative: out), about the page's centre.
    void MovePicture(int dx, int dy);
    void ZoomPicture(int steps);

signals:
    void previewChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    QSlider* AddSlider(QFormLayout* form, const char* name, const QString& caption, int low,
                       int high, int value);
    // A control moved: read them all, then scale (when the framing changed) and dither.
    void ReadControls();
    // The framing changed: scale from the kept intermediate, or read again.
    void Reframe();
    void Loaded();
    void Failed(const QString& message);
    // The last read was stopped or failed: the controls show the framing shown.
    void ShowFramingShown();
    void SetBusy(bool busy);
    void Rescale();
    void Redither();
    // The threshold follows the picture (Otsu's level) until the user moves it.
    void ShowAutomaticThreshold();
    // Enables the controls the chosen method uses and says what Auto chose
    // and, while the tone-and-detail search runs, that its page is to come.
    void ShowChosenMethod(bool searching);

    PictureLoader* loader_ = nullptr;
    int width_;
    int height_;
    tamvero::Framing framing_;  // as the controls ask
    bool focusFound_ = false;   // framing_'s focus is the picture's
    tamvero::Framing shown_;    // of the result shown
    bool busyShown_ = false;
    bool readFailed_ = false;
    tamvero::OneBitOptions options_;
    tamvero::ScaledPicture page_;
    std::vector<std::uint8_t> result_;
    bool thresholdChosen_ = false;
    bool updating_ = false;  // controls being set by the panel, not the user

    QScrollArea* controls_ = nullptr;
    QBoxLayout* columns_ = nullptr;
    QComboBox* fitBox_ = nullptr;
    QComboBox* methodBox_ = nullptr;
    QSlider* brightness_ = nullptr;
    QSlider* contrast_ = nullptr;
    QSlider* threshold_ = nullptr;
    QSlider* detail_ = nullptr;
    QLabel* chosen_ = nullptr;
    DitherWorker worker_;
    QCheckBox* invert_ = nullptr;
    QCheckBox* linearLight_ = nullptr;
    QSlider* zoom_ = nullptr;  // steps of an eighth of a doubling from 100 %
    QLabel* position_ = nullptr;
    PicturePad* pad_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    QPushButton* ok_ = nullptr;
};
