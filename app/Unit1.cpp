#include "Unit1.h"

#include "Application.h"
#include "ErrorBox.h"
#include "FrameCountBox.h"
#include "History.h"
#include "Incoming.h"
#include "Clipboard.h"
#include "DocumentOperations.h"
#include "FileDrop.h"
#include "FileName.h"
#include "Headers.h"
#include "PhoneFile.h"
#include "MainMenu.h"
#include "PictureLoader.h"
#include "PictureMenu.h"
#include "PicturePad.h"
#include "RadioGroup.h"
#include "Toolbox.h"
#include "Unit2.h"
#include "Views.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QSessionManager>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUndoGroup>
#include <QUndoStack>

#include <utility>

using tamvero::Colour;
using tamvero::DocumentKind;
using tamvero::PhoneDocument;

namespace {

// The file system's names are case-sensitive, Qt's filters too: spell out
// every letter case so that LOGO.BMP shows as well. The dialog shows only the
// description.
const QString kBitmapFilter = QStringLiteral("Bitmap files (*.[bB][mM][pP])");

// How many steps each page's history keeps; the oldest go first.
constexpr int kUndoLimit = 1000;

// The client area below the menu bar, at 96 dpi.
constexpr QSize kClientSize(781, 422);
// What a window manager's frame takes on each side, besides the title bar.
constexpr int kFrameBorder = 4;

std::size_t Index(DocumentKind kind) { return tamvero::KindSlot(kind); }

template <typename Widget>
Widget* Place(Widget* widget, const char* name, QPoint position)
{
    widget->setObjectName(QLatin1String(name));
    widget->move(position);
    return widget;
}

template <typename Widget>
Widget* Place(Widget* widget, const char* name, QRect geometry)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

bool TextFits(const QLabel& label, int width)
{
    if (label.wordWrap())
        return label.heightForWidth(width) <= label.height();
    return label.fontMetrics().horizontalAdvance(label.text()) <= width;
}

// The labels' widths hold their texts in Tahoma's own glyph widths, as
// FreeType lays them out on Linux. Windows rounds each glyph's width to whole
// pixels, and the texts need a few more: "Количество кадров:" 106 px, not
// 101. Such a label grows to the right as far as its text needs, and stops
// short of `limit`, where the control beside it starts.
void WidenToFit(QLabel* label, int limit)
{
    int width = label->width();
    while (!TextFits(*label, width) && label->x() + width < limit - 1)
        ++width;
    label->resize(width, label->height());
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent),
      documents_{PhoneDocument(DocumentKind::PictureMessage),
                 PhoneDocument(DocumentKind::OperatorLogo), PhoneDocument(DocumentKind::Screen),
                 PhoneDocument(DocumentKind::Menu)}
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kApplicationTitle);
    BuildLayout();
    BuildMenu();
    new FileDrop(this, [this](const QString& fileName) { OpenDroppedFile(fileName); });

    // A fixed single border: the window takes exactly the client area and the
    // menu bar, cannot be resized and has no maximise button.
    centralWidget()->setFixedSize(kClientSize);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    // Logging out or shutting down: Qt asks here, not through a close.
    connect(
        qApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager& manager) {
            if (!CommitUnsavedWork(manager.allowsInteraction()))
                manager.cancel();
        },
        Qt::DirectConnection);

    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::BuildLayout()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    // The right-hand column, stacked in creation order: the handset lowest,
    // then the four actual-size images over its display.
    Image3 = Place(new PictureView(client), "Image3", QRect(616, 4, 161, 328));
    Image3->SetPicture(ReadHandsetPicture());
    const auto actualSize = [&](DocumentKind kind, const char* name, QPoint position) {
        actualSizeViews_[Index(kind)] =
            Place(new ActualSizeView(Document(kind), client), name, position);
    };
    actualSize(DocumentKind::PictureMessage, "picsmall", {659, 92});
    actualSize(DocumentKind::OperatorLogo, "logosmall", {645, 116});
    actualSize(DocumentKind::Screen, "oboismall", {640, 89});
    actualSize(DocumentKind::Menu, "menusmall", {651, 101});

    toolbox_ = new Toolbox(this);
    PageControl1 = Place(new QTabWidget(client), "PageControl1", QRect(8, 8, 601, 409));
    PageControl1->setUsesScrollButtons(false);  // tabs wrap rather than scroll

    // One page: its tab, its frame and the zoomed view in it.
    const auto page = [&](DocumentKind kind, const char* sheetName, const QString& caption,
                          const char* boxName, QRect boxGeometry, const char* viewName,
                          QPoint viewPosition) {
        auto* sheet = new QWidget;
        sheet->setObjectName(QLatin1String(sheetName));
        PageControl1->addTab(sheet, caption);
        auto* box = Place(new QGroupBox(sheet), boxName, boxGeometry);
        zoomedViews_[Index(kind)] =
            Place(new ZoomedView(Document(kind), *this, *toolbox_, box), viewName, viewPosition);
        return sheet;
    };
    page(DocumentKind::PictureMessage, "TabSheet1", QStringLiteral("Открытка"), "GroupBox1",
         {112, 104, 377, 161}, "pic", {9, 13});
    page(DocumentKind::OperatorLogo, "TabSheet2", QStringLiteral("Логотип"), "GroupBox2",
         {112, 128, 377, 97}, "Logo", {9, 15});
    QWidget* sheet3 = page(DocumentKind::Screen, "TabSheet3", QStringLiteral("Обои"), "GroupBox3",
                           {8, 0, 577, 345}, "oboi", {8, 16});
    QWidget* sheet4 = page(DocumentKind::Menu, "TabSheet4", QStringLiteral("Меню"), "GroupBox4",
                           {64, 64, 465, 225}, "menu", {8, 16});

    auto* label2 = Place(new QLabel(QStringLiteral("Количество кадров:"), sheet3), "Label2",
                         QRect(16, 355, 101, 13));
    frameCountBoxes_[Index(DocumentKind::Screen)] =
        Place(new FrameCountBox(tamvero::DefaultFrameCount(DocumentKind::Screen), sheet3),
              "oboicadrs", QRect(128, 352, 65, 22));
    auto* label1 =
        Place(new QLabel(QStringLiteral("Количество кадров в создаваемом меню:"), sheet4), "Label1",
              QRect(64, 320, 110, 26));
    label1->setWordWrap(true);
    frameCountBoxes_[Index(DocumentKind::Menu)] =
        Place(new FrameCountBox(tamvero::DefaultFrameCount(DocumentKind::Menu), sheet4),
              "menucadrs", QRect(184, 325, 57, 22));
    WidenToFit(label2, frameCountBoxes_[Index(DocumentKind::Screen)]->x());
    WidenToFit(label1, frameCountBoxes_[Index(DocumentKind::Menu)]->x());

    RadioGroup1 =
        Place(new RadioGroup(QStringLiteral("Цвет"),
                             {QStringLiteral("Черный"), QStringLiteral("Белый")}, 2, client),
              "RadioGroup1", QRect(616, 344, 161, 73));

    saveDialogs_.emplace_back(this, QStringLiteral("SaveDialog1"),
                              QStringLiteral("Picture Message files (*)"), QFileDialog::AcceptSave);
    saveDialogs_.emplace_back(this, QStringLiteral("SaveDialog2"),
                              QStringLiteral("Operator's Logo files (*)"), QFileDialog::AcceptSave);
    saveDialogs_.emplace_back(this, QStringLiteral("SaveDialog3"),
                              QStringLiteral("Screen files (*)"), QFileDialog::AcceptSave);
    saveDialogs_.emplace_back(this, QStringLiteral("SaveDialog4"), QStringLiteral("Menu files (*)"),
                              QFileDialog::AcceptSave);
    for (const char* name : {"OpenDialog1", "OpenDialog2", "OpenDialog3", "OpenDialog4"})
        openDialogs_.emplace_back(this, QLatin1String(name), kBitmapFilter,
                                  QFileDialog::AcceptOpen);

    pictureDialog_.emplace(this, QStringLiteral("ImportPictureDialog"),
                           std::function<QString()>(&ConvertPictureDialog::FileFilter),
                           QFileDialog::AcceptOpen);
    pictureDialog_->SetTitle(QStringLiteral("Import picture"));
    phoneFileDialog_.emplace(this, QStringLiteral("OpenPhoneFileDialog"), OpenFilter(),
                             QFileDialog::AcceptOpen, StartFolder::Documents);
    exportDialog_.emplace(this);

    undoGroup_ = new QUndoGroup(this);
    for (DocumentKind kind : tamvero::kAllKinds) {
        histories_[Index(kind)] = new QUndoStack(undoGroup_);
        // A step keeps at most 896 bytes of mask, so a page's history stays near
        // 1 MB (1.1 MB with the steps' own objects, bench_history).
        histories_[Index(kind)]->setUndoLimit(kUndoLimit);
        histories_[Index(kind)]->setObjectName(QStringLiteral("History%1").arg(Index(kind) + 1));
    }
    connect(PageControl1, &QTabWidget::currentChanged, this, &TForm1::TabSheetShow);
    TabSheetShow(PageControl1->currentIndex());
}

void TForm1::BuildMenu()
{
    AddFileMenu(menuBar(), this,
                {[this] { New1Click(); }, [this] { OpenPhoneFile1Click(); },
                 [this] { Open1Click(); }, [this] { ImportPicture1Click(); },
                 [this] { Save1Click(); }, [this] { Saveas1Click(); }, [this] { Export1Click(); },
                 [this] { Exit1Click(); }});
    AddEditMenu(menuBar(), undoGroup_,
                {[this] { Undo1Click(); }, [this] { Redo1Click(); }, [this] { Copy1Click(); },
                 [this] { Paste1Click(); }});
    toolbox_->AddMenu(menuBar());
    AddPictureMenu(menuBar(), this,
                   [this](const QString& stepName, void (*operation)(PhoneDocument&)) {
                       RunCommand(this, tamvero::Task::ChangePicture,
                                  [&] { ChangeDocument(ActiveKind(), stepName, operation); });
                   });
    AddHelpMenu(menuBar(), this, [this] { About1Click(); });
}

void TForm1::ShowCentred()
{
    // The frame is known only once the window is shown: centre the window
    // without it first, then correct by the frame, if the platform knows it.
    const auto centre = [this] {
        const QRect available = screen()->availableGeometry();
        QPoint topLeft = pos() + available.center() - frameGeometry().center();
        topLeft.setX(std::max(topLeft.x(), available.left()));
        topLeft.setY(std::max(topLeft.y(), available.top()));
        move(topLeft);
    };
    FitToScreen();
    adjustSize();
    centre();
    show();
    centre();
    // Without a window manager (a bare X server) nothing else activates it.
    activateWindow();
}

void TForm1::FitToScreen()
{
    const QScreen* shown = screen();
    if (shown == nullptr || qobject_cast<QScrollArea*>(centralWidget()) != nullptr)
        return;
    const QRect available = shown->availableGeometry();
    // The frame is not known before the window is shown: allow for a title
    // bar and borders.
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const QSize budget(available.width() - 2 * kFrameBorder, available.height() - titleBar -
                                                                 2 * kFrameBorder -
                                                                 menuBar()->sizeHint().height());
    if (kClientSize.width() <= budget.width() && kClientSize.height() <= budget.height())
        return;  // fits as it is
    // The client area at its size (the page's zoom stays five) in a scroll
    // area the screen holds, with a bar only where it is cut.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool across = kClientSize.width() > budget.width();
    const bool down = kClientSize.height() + (across ? bar : 0) > budget.height();
    across = kClientSize.width() + (down ? bar : 0) > budget.width();
    const QSize wanted(kClientSize.width() + (down ? bar : 0),
                       kClientSize.height() + (across ? bar : 0));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ClientScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // the controls keep the keys
    scroll->setWidget(takeCentralWidget());
    scroll->setFixedSize(wanted.boundedTo(budget));
    setCentralWidget(scroll);
}

DocumentKind TForm1::ActiveKind() const
{
    return static_cast<DocumentKind>(PageControl1->currentIndex());
}

const PhoneDocument& TForm1::Document(DocumentKind kind) const { return documents_[Index(kind)]; }

PhoneDocument& TForm1::DocumentOf(DocumentKind kind) { return documents_[Index(kind)]; }

Colour TForm1::SelectedColour() const
{
    return RadioGroup1->ItemIndex() == 1 ? Colour::White : Colour::Black;
}

void TForm1::DrawCell(DocumentKind kind, int x, int y, Colour colour)
{
    if (!DocumentOf(kind).SetPixel(x, y, colour))
        return;  // outside the document, or already that colour
    zoomedViews_[Index(kind)]->UpdateCell({x, y});
    actualSizeViews_[Index(kind)]->UpdateCell({x, y});
    if (stroke_ && stroke_->kind == kind) {
        stroke_->change.Flip(x, y);
    } else {
        tamvero::PixelChange change(kind);  // painted outside a stroke: a step of its own
        change.Flip(x, y);
        PushStep(kind, QStringLiteral("Paint"), std::move(change));
    }
}

void TForm1::StartStroke(DocumentKind kind)
{
    FinishStroke();
    stroke_.emplace(Stroke{kind, tamvero::PixelChange(kind)});
}

void TForm1::FinishStroke()
{
    if (!stroke_)
        return;
    Stroke stroke = std::move(*stroke_);
    stroke_.reset();
    PushStep(stroke.kind, QStringLiteral("Paint"), std::move(stroke.change));
}

void TForm1::AbandonStroke()
{
    if (!stroke_)
        return;
    const Stroke stroke = std::move(*stroke_);
    stroke_.reset();
    ApplyChange(stroke.kind, stroke.change);  // flips the painted cells back
}

void TForm1::ShowPreview(DocumentKind kind, tamvero::Cells cells, Colour colour)
{
    actualSizeViews_[Index(kind)]->SetPreview(cells, colour);
    zoomedViews_[Index(kind)]->SetPreview(std::move(cells), colour);
}

void TForm1::PushStep(DocumentKind kind, const QString& name, tamvero::PixelChange change)
{
    if (change.Empty())
        return;  // a step that changed nothing would only confuse Undo
    histories_[Index(kind)]->push(
        new DocumentStep(name, std::move(change), [this, kind](const tamvero::PixelChange& flips) {
            ApplyChange(kind, flips);
        }));
}

void TForm1::ApplyChange(DocumentKind kind, const tamvero::PixelChange& change)
{
    change.ApplyTo(DocumentOf(kind));
    RepaintViews(kind);
}

void TForm1::ChangeDocument(DocumentKind kind, const QString& stepName,
                            const std::function<void(PhoneDocument&)>& change)
{
    FinishStroke();
    PhoneDocument& document = DocumentOf(kind);
    const std::vector<std::uint8_t> before(document.Pixels().begin(), document.Pixels().end());
    change(document);
    RepaintViews(kind);
    PushStep(kind, stepName, tamvero::PixelChange::Between(kind, before, document.Pixels()));
}

void TForm1::RepaintViews(DocumentKind kind)
{
    zoomedViews_[Index(kind)]->update();
    actualSizeViews_[Index(kind)]->update();
}

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) {
        activated_ = true;
        FormActivate();
    }
}

// ---------------------------------------------------------------------------
// Handlers

void TForm1::FormCreate() { RadioGroup1->SetItemIndex(0); }

// Once per run, on the first activation. The documents are not reset here:
// they are blank from their construction, and a press that arrived before
// this activation is already a step of its page's history, which a reset
// outside the history would contradict.
void TForm1::FormActivate() { RecolourHandset(); }

void TForm1::TabSheetShow(int page)
{
    if (undoGroup_ != nullptr)
        undoGroup_->setActiveStack(histories_[static_cast<std::size_t>(page)]);
    for (std::size_t i = 0; i < actualSizeViews_.size(); ++i)
        actualSizeViews_[i]->setVisible(i == static_cast<std::size_t>(page));
    // The shown page's view takes the keys, not the control that last had
    // them there: a frame-count box would take the arrows and the editing
    // shortcuts. A tab bar stepped through with the keyboard keeps them.
    if (!PageControl1->tabBar()->hasFocus())
        zoomedViews_[static_cast<std::size_t>(page)]->setFocus(Qt::OtherFocusReason);
    // On a screen too small for the window, the page is scrolled into view.
    if (auto* scroll = qobject_cast<QScrollArea*>(centralWidget()))
        scroll->ensureWidgetVisible(zoomedViews_[static_cast<std::size_t>(page)], 8, 8);
}

void TForm1::New1Click()
{
    RunCommand(this, tamvero::Task::New, [this] {
        const DocumentKind kind = ActiveKind();
        ChangeDocument(kind, QStringLiteral("New"), tamvero::ResetDocument);
        MarkSaved(kind, QString());  // a new picture: nothing to lose, no file yet
    });
}

void TForm1::OpenPhoneFile1Click()
{
    RunCommand(this, tamvero::Task::Open, [this] {
        const std::optional<QString> fileName = phoneFileDialog_->Run();
        if (!fileName)
            return;
        OpenIncomingFile(*fileName, true);
    });
}

// Read and checked before this: a broken file changes nothing.
void TForm1::OpenPicture(const tamvero::OneBitPicture& picture, const QString& fileName)
{
    const DocumentKind kind =
        tamvero::KindOfSize(picture.width, picture.height).value_or(ActiveKind());
    PageControl1->setCurrentIndex(tamvero::KindIndex(kind));
    const QString stepName = picture.frames > 1
                                 ? QStringLiteral("Open (first of %1 frames)").arg(picture.frames)
                                 : QStringLiteral("Open");
    ChangeDocument(kind, stepName, [&picture](PhoneDocument& document) {
        tamvero::PlacePicture(document, picture);
    });
    // Kept in its own file, but not in a phone file that Save could write
    // back to.
    MarkSaved(kind, QString());
    // Said even when the first frame was the page already and nothing
    // changed: the other frames are not there to edit or save.
    if (picture.frames > 1) {
        QMessageBox box(QMessageBox::Information, kApplicationTitle,
                        QString::fromStdString(tamvero::WithFullStop(
                            tamvero::FirstFrameOnlyText(Utf8FileName(fileName), picture.frames))),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("FirstFrameOnly"));
        box.exec();
    }
}

// Read and recognised before this: a refused file changes nothing.
void TForm1::OpenPhoneFile(const tamvero::PhoneFileContents& file, const QString& fileName)
{
    PageControl1->setCurrentIndex(tamvero::KindIndex(file.kind));
    int frameCount = 0;
    ChangeDocument(file.kind, QStringLiteral("Open"), [&](PhoneDocument& document) {
        frameCount = tamvero::OpenPhoneFile(document, file);
    });
    if (FrameCountBox* box = frameCountBoxes_[Index(file.kind)])
        box->setValue(frameCount);
    MarkSaved(file.kind, fileName);
}

void TForm1::Copy1Click()
{
    RunCommand(this, tamvero::Task::Copy, [this] {
        QGuiApplication::clipboard()->setImage(PictureImage(Document(ActiveKind())));
    });
}

void TForm1::Paste1Click()
{
    // A file copied in a file manager comes in as a dropped one does.
    if (const std::optional<QString> file =
            SingleLocalFile(QGuiApplication::clipboard()->mimeData())) {
        RunCommand(this, tamvero::Task::Open, [&] { OpenIncomingFile(*file); });
        return;
    }
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull())
        return;
    // Greys and colours need choices (fit, threshold, dithering): the
    // Convert picture panel's, as with Import picture. Black and white alone
    // is taken as it is, by Import's rule.
    if (!IsBlackAndWhite(image)) {
        ConvertAndImport(image, QStringLiteral("Paste"));
        return;
    }
    RunCommand(this, tamvero::Task::Paste, [this, &image] {
        const DocumentKind kind = ActiveKind();
        const tamvero::BmpArea area =
            BlackArea(image, tamvero::LayoutOf(kind).width, tamvero::LayoutOf(kind).height);
        ChangeDocument(kind, QStringLiteral("Paste"),
                       [&area](PhoneDocument& document) { tamvero::ImportArea(document, area); });
    });
}

// The file named on the command line comes in as a dropped one does.
void TForm1::OpenStartFile(const QStringList& arguments)
{
    if (arguments.size() < 2)
        return;
    const QString fileName = arguments[1];
    QTimer::singleShot(0, this, [this, fileName] { OpenDroppedFile(fileName); });
}

void TForm1::OpenDroppedFile(const QString& fileName)
{
    RunCommand(this, tamvero::Task::Open, [&] { OpenIncomingFile(fileName); });
}

// Open, a drop, the command line and a pasted file come in the same way
// (IdentifyIncomingFile): a phone file opens on its own page, a picture read
// exactly as Open places it, a BMP is imported into the active page, any
// other picture goes to the Convert picture panel. Open alone refuses what
// nothing recognises in the phone file reader's words.
void TForm1::OpenIncomingFile(const QString& fileName, bool openCommand)
{
    tamvero::IncomingRules rules;
    rules.refusedAsPhoneFile = openCommand;
    const tamvero::IncomingFile file = tamvero::IdentifyIncomingFile(Utf8FileName(fileName), rules);
    switch (file.kind) {
    case tamvero::IncomingKind::PhoneFile: OpenPhoneFile(*file.phoneFile, fileName); return;
    case tamvero::IncomingKind::OneBit: OpenPicture(*file.picture, fileName); return;
    case tamvero::IncomingKind::Bitmap: ImportBitmap(ActiveKind(), fileName); return;
    case tamvero::IncomingKind::Picture: ImportPictureFile(fileName); return;
    }
}

void TForm1::Undo1Click()
{
    RunCommand(this, tamvero::Task::Undo, [this] {
        FinishStroke();
        undoGroup_->undo();
    });
}

void TForm1::Redo1Click()
{
    RunCommand(this, tamvero::Task::Redo, [this] {
        FinishStroke();
        undoGroup_->redo();
    });
}

void TForm1::RecolourHandset()
{
    QImage picture = Image3->picture().convertToFormat(QImage::Format_RGB32);
    // Left as the only reference, the picture is recoloured where it lies
    // rather than copied first (214 KB of fresh memory, at start-up).
    Image3->SetPicture(QImage());
    const QRgb face = palette().color(QPalette::Button).rgb();
    const int width = picture.width();
    const int height = picture.height();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            if (qRed(line[x]) == 0 && qGreen(line[x]) == 0 && qBlue(line[x]) == 0)
                line[x] = face;
    }
    Image3->SetPicture(std::move(picture));
}

void TForm1::Open1Click()
{
    RunCommand(this, tamvero::Task::Import, [this] {
        const DocumentKind kind = ActiveKind();
        PageFileDialog& dialog = openDialogs_[Index(kind)];
        const std::optional<QString> fileName = dialog.Run();
        if (!fileName)
            return;  // dismissed: the drawing stays as it is
        try {
            ImportBitmap(kind, *fileName);
        } catch (...) {
            dialog.ForgetLastName();  // not offered again next time
            throw;
        }
    });
}

void TForm1::ImportBitmap(DocumentKind kind, const QString& fileName)
{
    // A failed load throws before the document changes, and so before a step
    // is recorded: the drawing stays as it was.
    const std::string name = Utf8FileName(fileName);
    ChangeDocument(kind, QStringLiteral("Import"),
                   [&name](PhoneDocument& document) { tamvero::ImportBitmap(document, name); });
}

void TForm1::ImportPicture1Click()
{
    RunCommand(this, tamvero::Task::Import, [this] {
        const std::optional<QString> fileName = pictureDialog_->Run();
        if (!fileName)
            return;
        bool read = false;
        try {
            read = ImportPictureFile(*fileName);
        } catch (...) {
            pictureDialog_->ForgetLastName();  // not offered again next time
            throw;
        }
        if (!read)  // the panel said why
            pictureDialog_->ForgetLastName();
    });
}

bool TForm1::ImportPictureFile(const QString& fileName)
{
    CheckPictureFile(Utf8FileName(fileName));
    const tamvero::KindLayout page = tamvero::LayoutOf(ActiveKind());
    return RunConvertPanel(PictureLoader::FromFile(fileName, page.width, page.height),
                           QStringLiteral("Import picture"));
}

void TForm1::ConvertAndImport(const QImage& image, const QString& stepName)
{
    RunCommand(this, tamvero::Task::Import, [&] {
        const tamvero::KindLayout page = tamvero::LayoutOf(ActiveKind());
        RunConvertPanel(PictureLoader::FromImage(image, page.width, page.height), stepName);
    });
}

bool TForm1::RunConvertPanel(ConvertPictureDialog::Source source, const QString& stepName)
{
    FinishStroke();
    const DocumentKind kind = ActiveKind();
    PhoneDocument& document = DocumentOf(kind);
    // The preview goes straight into the document's pixels, so both views
    // show it; it is never a step, and the pixels go back before the result
    // (if any) is made one.
    const std::vector<std::uint8_t> before(document.Pixels().begin(), document.Pixels().end());
    // A transient of this window, so that it stays above it, and modal to
    // none: the page's zoomed view stays open to drags that move the picture
    // (ViewDrag holds back the rest of this window's input meanwhile).
    ConvertPictureDialog panel(std::move(source), document.width(), document.height(), this);
    std::optional<ViewDrag> drag(std::in_place, zoomedViews_[Index(kind)], tamvero::kZoom, &panel);
    connect(&*drag, &ViewDrag::moveBy, &panel, &ConvertPictureDialog::MovePicture);
    connect(&*drag, &ViewDrag::zoomBy, &panel, &ConvertPictureDialog::ZoomPicture);
    const auto preview = [&] {
        if (!panel.HasPicture())
            return;
        document.AssignPixels(panel.Result());
        RepaintViews(kind);
    };
    const QMetaObject::Connection previewing =
        connect(&panel, &ConvertPictureDialog::previewChanged, this, preview);
    bool restored = false;
    const auto restore = [&] {
        if (restored)
            return;
        restored = true;
        disconnect(previewing);
        drag.reset();
        document.AssignPixels(before);
        RepaintViews(kind);
    };
    panel.PlaceBeside(*this, *zoomedViews_[Index(kind)]);
    // A close of the window, or the session's end, ends the panel first, as
    // Cancel would: what they ask about or save is the page before the import.
    endPanel_ = [&] {
        panel.Abandon();
        restore();
    };
    const bool accepted = panel.Run() == QDialog::Accepted;
    endPanel_ = nullptr;
    restore();
    if (accepted)
        // The page shown is the page kept: the panel's last result, whole
        // (OK waited for the search), not a second search here.
        ChangeDocument(kind, stepName,
                       [&panel](PhoneDocument& d) { tamvero::ImportDithered(d, panel.Result()); });
    return !panel.ReadFailed();
}

void TForm1::Export1Click()
{
    RunCommand(this, tamvero::Task::Export, [this] {
        const DocumentKind kind = ActiveKind();
        const std::optional<ExportDialog::Choice> choice = exportDialog_->Run();
        if (!choice)
            return;  // dismissed: nothing is written
        tamvero::NetworkCode network;
        if (tamvero::StoresNetworkCode(kind, choice->format)) {
            const std::optional<tamvero::NetworkCode> asked = exportDialog_->NetworkCode();
            if (!asked)
                return;
            network = *asked;
        }
        const std::string name = Utf8FileName(choice->fileName);
        try {
            tamvero::ExportDocument(DocumentOf(kind), name, choice->format, network);
        } catch (const tamvero::Error& error) {
            throw tamvero::SaveError(name, error);
        }
    });
}

void TForm1::Save1Click()
{
    RunCommand(this, tamvero::Task::Save, [this] { SavePage(ActiveKind()); });
}

void TForm1::Saveas1Click()
{
    RunCommand(this, tamvero::Task::Save, [this] { SavePageAs(ActiveKind()); });
}

bool TForm1::SavePage(DocumentKind kind)
{
    const QString fileName = pageFiles_[Index(kind)];
    if (fileName.isEmpty())
        return SavePageAs(kind);
    WritePage(kind, fileName);
    return true;
}

bool TForm1::SavePageAs(DocumentKind kind)
{
    const std::optional<QString> fileName = saveDialogs_[Index(kind)].Run();
    if (!fileName)
        return false;  // dismissed: nothing is written
    WritePage(kind, *fileName);
    return true;
}

void TForm1::WritePage(DocumentKind kind, const QString& fileName)
{
    FinishStroke();  // a stroke still held is part of what is saved
    // Read now: a count still being typed counts as it stands.
    const FrameCountBox* box = frameCountBoxes_[Index(kind)];
    const int frameCount = box != nullptr ? box->FrameCount() : 0;
    const std::string name = Utf8FileName(fileName);
    try {
        tamvero::WritePhoneFile(DocumentOf(kind), name, frameCount);
    } catch (const tamvero::Error& error) {
        throw tamvero::SaveError(name, error);
    }
    MarkSaved(kind, fileName);
}

void TForm1::MarkSaved(DocumentKind kind, const QString& fileName)
{
    pageFiles_[Index(kind)] = fileName;
    histories_[Index(kind)]->setClean();
}

std::vector<DocumentKind> TForm1::ChangedPages() const
{
    std::vector<DocumentKind> changed;
    for (DocumentKind kind : tamvero::kAllKinds)
        if (!histories_[Index(kind)]->isClean() || (stroke_ && stroke_->kind == kind))
            changed.push_back(kind);
    return changed;
}

bool TForm1::ConfirmLosingChanges(bool forSessionEnd)
{
    FinishStroke();
    const std::vector<DocumentKind> changed = ChangedPages();
    if (changed.empty())
        return true;
    QStringList captions;
    for (DocumentKind kind : changed)
        captions << QStringLiteral("\u201C%1\u201D")
                        .arg(PageControl1->tabText(tamvero::KindIndex(kind)));
    QString pages = captions.takeLast();
    if (!captions.isEmpty())
        pages = captions.join(QStringLiteral(", ")) + QStringLiteral(" and ") + pages;
    QMessageBox question(QMessageBox::Warning, kApplicationTitle,
                         QStringLiteral("Save the changes to %1 before closing?").arg(pages),
                         QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    question.setObjectName(QStringLiteral("CloseQuestion"));
    question.setInformativeText(QStringLiteral("If you don't save, the changes are lost."));
    question.setDefaultButton(QMessageBox::Save);
    question.setEscapeButton(QMessageBox::Cancel);
    const int answer = question.exec();
    if (answer == QMessageBox::Discard) {
        if (forSessionEnd)
            discardedAt_ = HistoryPlaces();
        return true;
    }
    if (answer != QMessageBox::Save)
        return false;  // Cancel, Escape, the box's own close
    for (DocumentKind kind : changed) {
        // The page whose dialog may come up is the one shown.
        PageControl1->setCurrentIndex(tamvero::KindIndex(kind));
        bool saved = false;
        RunCommand(this, tamvero::Task::Save, [&] { saved = SavePage(kind); });
        if (!saved)
            return false;  // a failed or dismissed save keeps everything open
    }
    return true;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The panel's picture is a preview, no work of the user's yet.
    if (endPanel_)
        std::exchange(endPanel_, nullptr)();
    if ((discardedAt_ && *discardedAt_ == HistoryPlaces()) || ConfirmLosingChanges(false))
        event->accept();
    else
        event->ignore();
}

bool TForm1::CommitUnsavedWork(bool mayAsk)
{
    // Never the panel's preview saved as if it were the user's drawing.
    if (endPanel_)
        std::exchange(endPanel_, nullptr)();
    if (mayAsk)
        return ConfirmLosingChanges(true);
    // No question may be asked and the session will not wait: keep what can
    // be kept without one, each changed page that has a file, as Save would.
    // A failure can only be left unsaid: no box may come up.
    FinishStroke();
    for (DocumentKind kind : ChangedPages()) {
        if (pageFiles_[Index(kind)].isEmpty())
            continue;
        try {
            WritePage(kind, pageFiles_[Index(kind)]);
        } catch (const std::exception&) {
        }
    }
    // The quit that ends the session closes the window: no question then,
    // which no one could answer, unless something changes meanwhile.
    discardedAt_ = HistoryPlaces();
    return true;
}

std::array<int, 4> TForm1::HistoryPlaces() const
{
    std::array<int, 4> places{};
    for (std::size_t i = 0; i < places.size(); ++i)
        places[i] = histories_[i]->index();
    return places;
}

// The window closes through its close question (closeEvent); with the last
// window the program ends.
void TForm1::Exit1Click() { close(); }

void TForm1::About1Click()
{
    // Built on first use: its labels' fonts and layout would only slow the
    // window's first appearance.
    if (about_ == nullptr)
        about_ = new TForm2(this);
    about_->exec();
}
