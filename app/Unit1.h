#pragma once
// The main window Form1. Four pages, one per DocumentKind (the page index is
// the kind), each editing one of the window's four documents in its zoomed
// view; the handset picture with the active page's actual-size image at the
// right, the colour choice below it. The controls carry the layout's names:
//
//   page  kind            zoomed view  actual size  save/open dialogs        frame count
//   0     PictureMessage  pic          picsmall     SaveDialog1 OpenDialog1  -
//   1     OperatorLogo    Logo         logosmall    SaveDialog2 OpenDialog2  -
//   2     Screen          oboi         oboismall    SaveDialog3 OpenDialog3  oboicadrs
//   3     Menu            menu         menusmall    SaveDialog4 OpenDialog4  menucadrs
//
// The mouse handlers of the layout (picMouseDown, picMouseMove, LogoMouseDown,
// ... menuMouseMove) are one design, so they are one class: ZoomedView's
// press and move events on the instance named above, which hand the cell to
// the tool chosen in the Tools menu (Toolbox); Pencil, the default, paints
// it through DrawCell. The do-nothing handlers of picsmall and logosmall are
// ActualSizeView's, which swallows presses and moves.

#include "ConvertPictureDialog.h"
#include "ExportDialog.h"
#include "PageFileDialog.h"
#include "PhoneFile.h"
#include "PhoneDocument.h"
#include "PixelChange.h"
#include "Views.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class ActualSizeView;
class FrameCountBox;
class PictureView;
class QAction;
class QCloseEvent;
class QTabWidget;
class QUndoGroup;
class QUndoStack;
class RadioGroup;
class TForm2;
class Toolbox;
class ZoomedView;

class TForm1 : public QMainWindow, private DocumentEditor {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The About box that Help, About shows; without one, the window makes
    // its own the first time.
    void SetAboutBox(TForm2* about) { about_ = about; }
    // Shows the window for the first time, centred on its screen.
    void ShowCentred();

    tamvero::DocumentKind ActiveKind() const;
    // The page's undo history.
    QUndoStack* History(tamvero::DocumentKind kind) const
    {
        return histories_[tamvero::KindSlot(kind)];
    }
    const tamvero::PhoneDocument& Document(tamvero::DocumentKind kind) const;

    // Paints cell (x, y) of the kind's document and repaints just that cell
    // of the zoomed view and that pixel of the actual-size image. A cell
    // outside the document paints nothing. Every stroke of the mouse changes
    // the documents through here.
    void DrawCell(tamvero::DocumentKind kind, int x, int y, tamvero::Colour colour) override;

    // Opens the "Convert picture" panel for `image` on the active page, the
    // page and the handset showing the result live; OK makes it one step of
    // the page's history, called `stepName`, anything else leaves the page
    // as it was. File, Import picture... comes here with the file; Paste can
    // with an image.
    void ConvertAndImport(const QImage& image,
                          const QString& stepName = QStringLiteral("Import picture"));

    // `tamvero FILE` (Open with, a file dropped on the program): once the
    // event loop runs, opens arguments[1] as a drop on the window opens it,
    // a phone file or a picture in any format the editor reads. Without one
    // it does nothing.
    void OpenStartFile(const QStringList& arguments);

    // The pages with changes since their last New, Open, save or the start
    // (an undo back to that state counts as no change), in page order.
    std::vector<tamvero::DocumentKind> ChangedPages() const;

    // The end of the session: when `mayAsk`, the close question as for a
    // close; otherwise each changed page that has a file is saved to it, as
    // Save would. False when the user wants the session's end cancelled.
    bool CommitUnsavedWork(bool mayAsk);

protected:
    void changeEvent(QEvent* event) override;
    // Asks before changes are lost; the window stays open when the user
    // cancels or a save fails.
    void closeEvent(QCloseEvent* event) override;

private:
    // Handlers, named after their control and event.
    void FormCreate();
    void FormActivate();
    void New1Click();
    void OpenPhoneFile1Click();
    void Open1Click();
    void ImportPicture1Click();
    void Save1Click();
    void Saveas1Click();
    void Export1Click();
    void Exit1Click();
    void About1Click();
    void Undo1Click();
    void Redo1Click();
    void Copy1Click();
    void Paste1Click();
    void OpenDroppedFile(const QString& fileName);
    void OpenIncomingFile(const QString& fileName, bool openCommand = false);
    // TabSheet1Show .. TabSheet4Show: the active page's actual-size image is
    // the one visible over the handset.
    void TabSheetShow(int page);

    // Every change of a whole document (New, Import, Open) goes through here:
    // `change` alters the document, both views repaint, and what changed
    // becomes one step of the page's history, called `stepName`.
    void ChangeDocument(tamvero::DocumentKind kind, const QString& stepName,
                        const std::function<void(tamvero::PhoneDocument&)>& change) override;
    // A stroke runs from a press to the release of the last button; the
    // cells it paints become one step. An undo or redo first ends a stroke
    // still open, so that steps never interleave.
    void StartStroke(tamvero::DocumentKind kind) override;
    void FinishStroke() override;
    void AbandonStroke() override;
    void ShowPreview(tamvero::DocumentKind kind, tamvero::Cells cells,
                     tamvero::Colour colour) override;
    void PushStep(tamvero::DocumentKind kind, const QString& name, tamvero::PixelChange change);
    // Flips the change's pixels of the kind's document and repaints its views.
    void ApplyChange(tamvero::DocumentKind kind, const tamvero::PixelChange& change);
    void RepaintViews(tamvero::DocumentKind kind);
    // Loads the file's top-left area into the kind's document; a failed load
    // throws before anything changes.
    void ImportBitmap(tamvero::DocumentKind kind, const QString& fileName);
    // Shows the file's page and gives it the file's picture and frame count;
    // the file becomes the page's, which Save writes to.
    void OpenPhoneFile(const tamvero::PhoneFileContents& file, const QString& fileName);
    // Shows the page of the picture's size (else stays on the active page)
    // and places the picture there, top left, as one step.
    void OpenPicture(const tamvero::OneBitPicture& picture, const QString& fileName);
    // The file's picture through the Convert picture panel; a file that is
    // not a regular one fails at once, before the panel.
    // False when the picture could not be read (the panel said why).
    bool ImportPictureFile(const QString& fileName);
    bool RunConvertPanel(ConvertPictureDialog::Source source, const QString& stepName);
    // The handset's background (its exactly black pixels) takes the window's
    // face colour of this moment.
    void RecolourHandset();
    // Save: the page's file, or Save as when it has none. True when written.
    bool SavePage(tamvero::DocumentKind kind);
    // Save as: the page's dialog, then the file. False when dismissed.
    bool SavePageAs(tamvero::DocumentKind kind);
    // Writes the page with the frame count of this moment; the file becomes
    // the page's and the page counts as unchanged. Throws when it fails.
    void WritePage(tamvero::DocumentKind kind, const QString& fileName);
    // The page's document now matches `fileName` (empty: no file to save to).
    void MarkSaved(tamvero::DocumentKind kind, const QString& fileName);
    // The close question for the changed pages; true when the window may go.
    bool ConfirmLosingChanges(bool forSessionEnd);
    std::array<int, 4> HistoryPlaces() const;
    tamvero::Colour SelectedColour() const override;
    tamvero::PhoneDocument& DocumentOf(tamvero::DocumentKind kind);

    void BuildLayout();
    void BuildMenu();
    // On a screen too small for the window (a laptop's at twice the scale),
    // the client area scrolls: the window fits the screen it opens on.
    void FitToScreen();

    std::array<tamvero::PhoneDocument, 4> documents_;

    // Per page, indexed by the kind.
    std::array<ZoomedView*, 4> zoomedViews_{};
    std::array<ActualSizeView*, 4> actualSizeViews_{};
    std::array<FrameCountBox*, 4> frameCountBoxes_{};  // Screen and Menu only
    std::deque<PageFileDialog> saveDialogs_;           // a deque, as the dialogs do not move
    std::deque<PageFileDialog> openDialogs_;
    std::optional<PageFileDialog> phoneFileDialog_;  // Open: one for all pages
    std::optional<PageFileDialog> pictureDialog_;    // Import picture: one for all pages
    std::optional<ExportDialog> exportDialog_;       // Export: one for all pages
    // The file each page last came from or went to; empty for none.
    std::array<QString, 4> pageFiles_;
    // Each history's place when the session's end was answered with Discard,
    // or passed without a question: the close that follows it (Qt's quit
    // closes the windows), with nothing changed since, asks nothing more.
    std::optional<std::array<int, 4>> discardedAt_;
    // While the Convert picture panel is up: ends it as Cancel does and puts
    // the page back as it was before the import. Empty otherwise.
    std::function<void()> endPanel_;

    Toolbox* toolbox_ = nullptr;
    QUndoGroup* undoGroup_ = nullptr;
    std::array<QUndoStack*, 4> histories_{};
    struct Stroke {
        tamvero::DocumentKind kind;
        tamvero::PixelChange change;
    };
    std::optional<Stroke> stroke_;

    QTabWidget* PageControl1 = nullptr;
    PictureView* Image3 = nullptr;
    RadioGroup* RadioGroup1 = nullptr;
    TForm2* about_ = nullptr;
    bool activated_ = false;
};
