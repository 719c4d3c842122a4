// File, Import picture... and its "Convert picture" panel, driven with real
// events: the live preview on the page and the handset, Cancel, Escape and
// closing leave the page exactly as it was, OK is one undo step; the panel's
// place beside the window; the same bytes as tamvero-convert with the same
// options; failures; the entry Paste uses.

#include "ConvertCommand.h"
#include "ConvertPictureDialog.h"
#include "Headers.h"
#include "PhoneFile.h"
#include "WindowDriver.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QDir>
#include <QtTest>

#include <functional>
#include <sstream>

#include <webp/encode.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using tamvero::DocumentKind;
using namespace windowtest;

namespace {

constexpr int kScreenPage = 2;
constexpr int kMessagePage = 0;  // 72 x 28: a third of the screen's pixels to search
// Waits for a decode or a search: under the sanitizers on a busy machine a
// search took 8 s, past QTest's default 5 s. The entry's time limit still
// ends a wait that never comes.
constexpr int kComputeWaitMs = 60'000;

// The converter's name of a page and the size of its file: the picture
// message's 11-byte header and 72 x 28 bits; the screen's 901 bytes.
struct PageFile {
    const char* kind;
    qsizetype size;
};

PageFile FileOf(int page)
{
    return page == kMessagePage ? PageFile{"picture-message", 11 + 72 * 28 / 8}
                                : PageFile{"screen", 901};
}

// Something like a photo: a diagonal gradient with a dark disc.
QImage Photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(20, 30, 90));
    gradient.setColorAt(0.5, QColor(250, 230, 120));
    gradient.setColorAt(1, QColor(120, 20, 20));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(30, 30, 30));
    painter.drawEllipse(QRectF(width * 0.2, height * 0.2, width * 0.4, height * 0.5));
    return image;
}

// Upright, a dark head high on a light gradient: "Fill" on a wide page cuts
// around the head, not the middle.
QImage Portrait(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, QColor(230, 220, 200));
    gradient.setColorAt(1, QColor(160, 170, 190));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(40, 30, 30));
    painter.drawEllipse(QRectF(width * 0.3, height * 0.1, width * 0.4, height * 0.2));
    return image;
}

// Wide, a white square left and a yellow one right on a dark grey: "Fill"
// on the picture message cuts around the colourful one.
QImage Colourful(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(64, 64, 64));
    QPainter painter(&image);
    painter.fillRect(QRectF(width * 0.05, height * 0.3, width * 0.12, height * 0.4), Qt::white);
    painter.fillRect(QRectF(width * 0.83, height * 0.3, width * 0.12, height * 0.4),
                     QColor(255, 255, 0));
    return image;
}

std::vector<std::uint8_t> Pixels(const TForm1& window, DocumentKind page = DocumentKind::Screen)
{
    const auto pixels = window.Document(page).Pixels();
    return {pixels.begin(), pixels.end()};
}

template <typename Widget>
Widget* Control(ConvertPictureDialog* panel, const char* name)
{
    return Find<Widget>(*panel, QLatin1String(name));
}

void ClickButton(ConvertPictureDialog* panel, QDialogButtonBox::StandardButton which)
{
    QPushButton* button = Control<QDialogButtonBox>(panel, "Buttons")->button(which);
    QTest::mouseClick(button, Qt::LeftButton);
}

// File, Import picture... with `path` picked in its dialog; `handler` gets
// the panel while it is up and must close it. Returns the error box's text,
// if one came up instead.
QString ImportPicture(TForm1& window, const QString& path,
                      const std::function<void(ConvertPictureDialog*)>& handler)
{
    QString error;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        WhenModalWidget([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                error = box->text();
                box->button(QMessageBox::Ok)->click();
            } else if (auto* panel = qobject_cast<ConvertPictureDialog*>(modal)) {
                // The picture is read off the GUI thread: look again until
                // it is there, or until the error box of a failed read is.
                if (!panel->HasPicture())
                    return false;
                handler(panel);
            } else {
                return false;
            }
            return true;
        });
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    });
    ChooseMenu(window, QStringLiteral("File1"), QStringLiteral("ImportPicture1"));
    window.activateWindow();
    return error;
}

QString UndoText(TForm1& window)
{
    return window.findChild<QAction*>("Undo1")->text().remove(QLatin1Char('&'));
}

// The panel has read its picture for the framing its controls ask for.
bool Settled(const ConvertPictureDialog* panel)
{
    return QTest::qWaitFor([&] { return panel->HasPicture() && !panel->Busy(); }, kComputeWaitMs);
}

// The screen page's file with these black cells, as Save writes it.
QByteArray ScreenFile(const QList<QPoint>& black)
{
    tamvero::PhoneDocument document(DocumentKind::Screen);
    for (QPoint p : black)
        document.SetPixel(p.x(), p.y(), tamvero::Colour::Black);
    const auto bytes =
        tamvero::PackPhoneFile(document, tamvero::DefaultFrameCount(DocumentKind::Screen));
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

// A pencil click on the screen page's cell.
void DrawCell(TForm1& window, QPoint cell)
{
    Click(Find(window, QStringLiteral("oboi")), cell * tamvero::kZoom + QPoint(2, 2));
}

// What the page and the panel were when the close question came up.
struct Asked {
    bool asked = false;
    QString text;
    std::vector<std::uint8_t> page;
    bool panelShown = true;
};

// Answers the next close question with `answer`, noting in `asked` what it
// said and what the window showed behind it.
void WhenCloseQuestion(TForm1& window, QMessageBox::StandardButton answer, Asked* asked)
{
    WhenModal<QMessageBox>([&window, answer, asked](QMessageBox* box) {
        asked->asked = true;
        asked->text = box->text();
        asked->page = Pixels(window);
        const auto panels = window.findChildren<ConvertPictureDialog*>();
        asked->panelShown = std::any_of(panels.begin(), panels.end(),
                                        [](const QWidget* panel) { return panel->isVisible(); });
        box->button(answer)->click();
    });
}

// What the note under the method says: while the search runs, that it does.
QString Note(ConvertPictureDialog* panel) { return Control<QLabel>(panel, "ChosenMethod")->text(); }

}  // namespace

class ImportPictureTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void entrySitsBelowImportWithItsShortcut();
    void filterOffersTheReadersFormatsInAnyCase();
    void controlsPreviewLiveAndOkIsOneStep();
    void okKeepsThePageShownWithoutSearchingAgain();
    void linearLightDarkensTheHalftonesOnly();
    void dismissingLeavesThePageAsItWas_data();
    void dismissingLeavesThePageAsItWas();
    void thresholdFollowsThePictureUntilMoved();
    void drawingGetsThresholdAndSaysSo();
    void panelStaysClearOfTheWindow();
    void sameBytesAsTheConverter_data();
    void sameBytesAsTheConverter() { CompareWithTheConverter(); }
    void framingGivesTheConvertersBytes_data();
    void framingGivesTheConvertersBytes() { CompareWithTheConverter(); }
    void unreadableFileShowsWhy_data();
    void unreadableFileShowsWhy();
    void imageInMemoryOpensThePanel();
    void dragOnThePageMovesOnlyThePicture();
    void droppedPictureOpensThePanel_data();
    void droppedPictureOpensThePanel();
    void closingEndsThePanelFirst_data();
    void closingEndsThePanelFirst();
    void sessionEndKeepsNoPreview_data();
    void sessionEndKeepsNoPreview();

private:
    // The rows of sameBytesAsTheConverter_data's columns: the panel driven
    // as they say, saved, and compared with tamvero-convert's file.
    void CompareWithTheConverter();

    QString Save(const QImage& image, const QString& name)
    {
        const QString path = folder_->filePath(name);
        [&] { QVERIFY(image.save(path)); }();
        return path;
    }

    // The pictures imported, made once for all functions, which only read
    // them: "photo.png", "фото.png" (600 x 400), "big.jpg" and "big.webp"
    // (2000 x 1200), "portrait.png" (300 x 600), "colourful.png" (900 x 280).
    QString Picture(const QString& name)
    {
        const QString path = pictures_->filePath(name);
        if (!QFile::exists(path)) {
            const bool big =
                name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".webp"));
            const QImage photo = name == QLatin1String("portrait.png")    ? Portrait(300, 600)
                                 : name == QLatin1String("colourful.png") ? Colourful(900, 280)
                                 : big                                    ? Photo(2000, 1200)
                                                                          : Photo(600, 400);
            if (name.endsWith(QLatin1String(".webp")))
                SaveWebp(photo, path);
            else
                [&] { QVERIFY(photo.save(path)); }();
        }
        return path;
    }

    // Through libwebp's own encoder: the Windows build's Qt has no WebP writer.
    static void SaveWebp(const QImage& image, const QString& path)
    {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        std::uint8_t* encoded = nullptr;
        const std::size_t size = WebPEncodeRGB(rgb.constBits(), rgb.width(), rgb.height(),
                                               static_cast<int>(rgb.bytesPerLine()), 80, &encoded);
        QFile file(path);
        const bool written = size > 0 && file.open(QIODevice::WriteOnly) &&
                             file.write(reinterpret_cast<const char*>(encoded),
                                        static_cast<qint64>(size)) == static_cast<qint64>(size);
        WebPFree(encoded);
        [&] { QVERIFY2(written, qPrintable(path)); }();
    }

    std::optional<QTemporaryDir> pictures_;
    std::optional<QTemporaryDir> folder_;  // each function's own
    std::unique_ptr<TForm1> window_;
    QString photo_;
};

void ImportPictureTest::initTestCase() { pictures_.emplace(); }

void ImportPictureTest::init()
{
    folder_.emplace();
    window_ = StartWindow();
    ClickTab(*window_, kScreenPage);
    photo_ = Picture(QStringLiteral("photo.png"));
}

void ImportPictureTest::entrySitsBelowImportWithItsShortcut()
{
    const QList<QAction*> entries = Find<QMenu>(*window_, QStringLiteral("File1"))->actions();
    qsizetype import = -1;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i]->objectName() == QLatin1String("Open1"))
            import = i;
    QVERIFY(import >= 0 && import + 1 < entries.size());
    QCOMPARE(entries[import + 1]->objectName(), QStringLiteral("ImportPicture1"));
    QCOMPARE(entries[import + 1]->text(), QStringLiteral("Import &picture..."));
    QCOMPARE(entries[import + 1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
}

void ImportPictureTest::filterOffersTheReadersFormatsInAnyCase()
{
    const QString filter = ConvertPictureDialog::FileFilter();
    QVERIFY2(filter.startsWith(QLatin1String("Pictures (*.bmp ")), qPrintable(filter));
    // Only what the decoders read: Qt's image plugins (ICO, XPM, ...) are
    // not the panel's readers.
    for (const char* unread : {"*.ico", "*.xpm", "*.svg"})
        QVERIFY2(!filter.contains(QLatin1String(unread)), unread);
    // The formats the README promises, offered on every system, whether or
    // not a plugin is there: a missing one fails.
    const QStringList promised = {"*.jpg", "*.jpeg", "*.gif", "*.webp", "*.tiff"};
    for (const QString& shown : promised)
        QVERIFY2(filter.contains(shown), qPrintable(shown));
    // The dialog lists PHOTO.PNG and photo.png alike.
    Save(Photo(20, 20), QStringLiteral("LOGO.PNG"));
    Save(Photo(20, 20), QStringLiteral("photo.png"));
    QStringList listed;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        QCOMPARE(dialog->nameFilters().size(), 1);
        dialog->setDirectory(folder_->path());
        QTRY_VERIFY(!dialog->findChildren<QAbstractItemView*>().isEmpty());
        const auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
        for (int row = 0; row < 2; ++row)
            listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
        dialog->reject();
    });
    ChooseMenu(*window_, QStringLiteral("File1"), QStringLiteral("ImportPicture1"));
    listed.sort();
    QCOMPARE(listed, (QStringList{"LOGO.PNG", "photo.png"}));
}

void ImportPictureTest::controlsPreviewLiveAndOkIsOneStep()
{
    const std::vector<std::uint8_t> blank = Pixels(*window_);
    QUndoStack* history = window_->History(DocumentKind::Screen);
    const QString error = ImportPicture(*window_, photo_, [&](ConvertPictureDialog* panel) {
        QCOMPARE(panel->windowTitle(), QStringLiteral("Convert picture"));
        QCOMPARE(Control<QComboBox>(panel, "FitBox")->currentText(), QStringLiteral("Fit inside"));
        QCOMPARE(Control<QComboBox>(panel, "MethodBox")->currentText(), QStringLiteral("Auto"));
        QVERIFY(Control<QSlider>(panel, "DetailSlider")->isEnabled());
        // The first preview is on the page and the handset already: the
        // fast stand-in, then the best result in its place (which may have
        // come before the panel was handed over), the note saying which.
        const std::vector<std::uint8_t> first = Pixels(*window_);
        QVERIFY(first != blank);
        CompareViews(*window_, kScreenPage);
        QTRY_COMPARE_WITH_TIMEOUT(Note(panel), QStringLiteral("A photo: tone and detail"),
                                  kComputeWaitMs);
        const std::vector<std::uint8_t> best = Pixels(*window_);
        tamvero::OneBitOptions standIn = panel->Options();
        standIn.method = tamvero::DitherMethod::FloydSteinberg;
        QVERIFY(best != tamvero::Dither(panel->Page(), standIn));
        QVERIFY(best == panel->Result());
        CompareViews(*window_, kScreenPage);

        // Another method: keys on the box, as a user moves through it.
        auto* method = Control<QComboBox>(panel, "MethodBox");
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(method, Qt::Key_Down);  // Best, Threshold, Floyd-Steinberg, Atkinson
        QCOMPARE(method->currentText(), QStringLiteral("Atkinson"));
        QVERIFY(!Control<QSlider>(panel, "DetailSlider")->isEnabled());
        QCOMPARE(Control<QLabel>(panel, "ChosenMethod")->text(), QString());
        const std::vector<std::uint8_t> atkinson = Pixels(*window_);
        QVERIFY(atkinson != best);
        CompareViews(*window_, kScreenPage);

        // Brighter: fewer black pixels.
        auto* brightness = Control<QSlider>(panel, "BrightnessSlider");
        QTest::keyClick(brightness, Qt::Key_PageUp);
        QTest::keyClick(brightness, Qt::Key_PageUp);
        QCOMPARE(brightness->value(), 20);
        const auto count = [](const std::vector<std::uint8_t>& p) {
            return std::count(p.begin(), p.end(), 1);
        };
        QVERIFY(count(Pixels(*window_)) < count(atkinson));
        CompareViews(*window_, kScreenPage);

        auto* invert = Control<QCheckBox>(panel, "InvertBox");
        QTest::mouseClick(invert, Qt::LeftButton, {}, QPoint(8, invert->height() / 2));
        QVERIFY(invert->isChecked());
        QCOMPARE(history->count(), 0);  // a preview is no step
        ClickButton(panel, QDialogButtonBox::Ok);
    });
    QCOMPARE(error, QString());
    const std::vector<std::uint8_t> result = Pixels(*window_);
    QVERIFY(result != blank);
    QCOMPARE(history->count(), 1);
    QCOMPARE(UndoText(*window_), QStringLiteral("Undo Import picture"));
    CompareViews(*window_, kScreenPage);
    ChooseMenu(*window_, QStringLiteral("Edit1"), QStringLiteral("Undo1"));
    QVERIFY(Pixels(*window_) == blank);
    ChooseMenu(*window_, QStringLiteral("Edit1"), QStringLiteral("Redo1"));
    QVERIFY(Pixels(*window_) == result);
}

void ImportPictureTest::okKeepsThePageShownWithoutSearchingAgain()
{
    std::vector<std::uint8_t> shown;
    std::uint64_t searches = 0;
    const QString error = ImportPicture(*window_, photo_, [&](ConvertPictureDialog* panel) {
        QTRY_COMPARE_WITH_TIMEOUT(Note(panel), QStringLiteral("A photo: tone and detail"),
                                  kComputeWaitMs);
        shown = Pixels(*window_);
        searches = tamvero::SearchesBegun();
        QVERIFY(searches > 0);
        ClickButton(panel, QDialogButtonBox::Ok);
    });
    QCOMPARE(error, QString());
    QCOMPARE(tamvero::SearchesBegun(), searches);
    QVERIFY(Pixels(*window_) == shown);
}

void ImportPictureTest::linearLightDarkensTheHalftonesOnly()
{
    ImportPicture(*window_, photo_, [&](ConvertPictureDialog* panel) {
        auto* method = Control<QComboBox>(panel, "MethodBox");
        for (int i = 0; i < 3; ++i)  // Best, Threshold, Floyd-Steinberg
            QTest::keyClick(method, Qt::Key_Down);
        QCOMPARE(method->currentText(), QStringLiteral("Floyd-Steinberg"));
        const auto count = [](const std::vector<std::uint8_t>& p) {
            return std::count(p.begin(), p.end(), 1);
        };
        const std::vector<std::uint8_t> plain = Pixels(*window_);
        auto* box = Control<QCheckBox>(panel, "LinearLightBox");
        QVERIFY(box->isEnabled());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QVERIFY(panel->Options().linearLight);
        const std::vector<std::uint8_t> linear = Pixels(*window_);
        QVERIFY(count(linear) > count(plain));
        tamvero::OneBitOptions expected = panel->Options();
        QVERIFY(linear == tamvero::Dither(panel->Page(), expected));
        // Threshold has no halftone to change: the box is off.
        QTest::keyClick(method, Qt::Key_Up);
        QCOMPARE(method->currentText(), QStringLiteral("Threshold"));
        QVERIFY(!box->isEnabled());
        ClickButton(panel, QDialogButtonBox::Cancel);
    });
}

void ImportPictureTest::dismissingLeavesThePageAsItWas_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("closed") << "close";
}

void ImportPictureTest::dismissingLeavesThePageAsItWas()
{
    QFETCH(QString, how);
    // A drawing to keep: a stroke of a few cells.
    QWidget* oboi = Find(*window_, QStringLiteral("oboi"));
    Press(oboi, {12, 12});
    Move(oboi, {17, 12});
    Move(oboi, {22, 17});
    Release(oboi, {22, 17});
    const std::vector<std::uint8_t> drawing = Pixels(*window_);
    const QByteArray file(
        reinterpret_cast<const char*>(window_->Document(DocumentKind::Screen).FileImage().data()),
        901);
    QUndoStack* history = window_->History(DocumentKind::Screen);
    QCOMPARE(history->count(), 1);
    ImportPicture(*window_, photo_, [&](ConvertPictureDialog* panel) {
        QTest::keyClick(Control<QSlider>(panel, "ContrastSlider"), Qt::Key_PageUp);
        QVERIFY(Pixels(*window_) != drawing);  // the preview shows
        if (how == QLatin1String("cancel"))
            ClickButton(panel, QDialogButtonBox::Cancel);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(panel, Qt::Key_Escape);
        else
            panel->close();
    });
    QVERIFY(Pixels(*window_) == drawing);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(
                            window_->Document(DocumentKind::Screen).FileImage().data()),
                        901),
             file);
    QCOMPARE(history->count(), 1);
    QCOMPARE(UndoText(*window_), QStringLiteral("Undo Paint"));
    CompareViews(*window_, kScreenPage);
}

void ImportPictureTest::thresholdFollowsThePictureUntilMoved()
{
    ImportPicture(*window_, photo_, [&](ConvertPictureDialog* panel) {
        auto* threshold = Control<QSlider>(panel, "ThresholdSlider");
        QVERIFY(!threshold->isEnabled());  // a photo's best method has none
        for (int i = 0; i < 2; ++i)        // Best, Threshold
            QTest::keyClick(Control<QComboBox>(panel, "MethodBox"), Qt::Key_Down);
        QVERIFY(threshold->isEnabled());
        const int otsu = tamvero::OtsuThreshold(panel->Page());
        QCOMPARE(threshold->value(), otsu);
        QVERIFY(!panel->Options().threshold);
        // Another fit, another picture on the page: the level follows.
        QTest::keyClick(Control<QComboBox>(panel, "FitBox"), Qt::Key_Down);  // Fill
        QVERIFY(Settled(panel));
        QCOMPARE(threshold->value(), tamvero::OtsuThreshold(panel->Page()));
        QTest::keyClick(threshold, Qt::Key_Right);
        QCOMPARE(panel->Options().threshold, std::optional<int>(threshold->value()));
        QTest::keyClick(Control<QComboBox>(panel, "FitBox"), Qt::Key_Up);  // back inside
        QVERIFY(Settled(panel));
        QCOMPARE(panel->Options().threshold, std::optional<int>(threshold->value()));
        ClickButton(panel, QDialogButtonBox::Cancel);
    });
}

void ImportPictureTest::drawingGetsThresholdAndSaysSo()
{
    // A logo: three flat colours, hard edges.
    QImage logo(300, 200, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter painter(&logo);
    painter.fillRect(QRect(30, 40, 120, 60), QColor(200, 20, 20));
    painter.setPen(QPen(Qt::black, 12));
    painter.drawLine(QPoint(20, 180), QPoint(280, 20));
    painter.end();
    Save(logo, QStringLiteral("logo.png"));
    ImportPicture(*window_, folder_->filePath(QStringLiteral("logo.png")),
                  [&](ConvertPictureDialog* panel) {
                      QCOMPARE(Control<QLabel>(panel, "ChosenMethod")->text(),
                               QStringLiteral("A drawing: Threshold"));
                      QVERIFY(!Control<QSlider>(panel, "DetailSlider")->isEnabled());
                      QVERIFY(Control<QSlider>(panel, "ThresholdSlider")->isEnabled());
                      tamvero::OneBitOptions threshold = panel->Options();
                      threshold.method = tamvero::DitherMethod::Threshold;
                      QVERIFY(Pixels(*window_) == tamvero::Dither(panel->Page(), threshold));
                      // Named, Best runs as named on a drawing too.
                      QTest::keyClick(Control<QComboBox>(panel, "MethodBox"), Qt::Key_Down);
                      QCOMPARE(Control<QComboBox>(panel, "MethodBox")->currentText(),
                               QStringLiteral("Best (tone and detail)"));
                      QCOMPARE(Note(panel), QStringLiteral("Refining..."));
                      QVERIFY(Control<QSlider>(panel, "DetailSlider")->isEnabled());
                      QVERIFY(!Control<QSlider>(panel, "ThresholdSlider")->isEnabled());
                      QTRY_COMPARE_WITH_TIMEOUT(Note(panel), QString(), kComputeWaitMs);
                      tamvero::OneBitOptions best = panel->Options();
                      best.method = tamvero::DitherMethod::Best;
                      QVERIFY(Pixels(*window_) == tamvero::Dither(panel->Page(), best));
                      QVERIFY(Pixels(*window_) != tamvero::Dither(panel->Page(), threshold));
                      ClickButton(panel, QDialogButtonBox::Cancel);
                  });
}

void ImportPictureTest::panelStaysClearOfTheWindow()
{
    // Room below the window on the 800 x 800 offscreen screen.
    window_->move(0, 0);
    QRect panelFrame;
    ImportPicture(*window_, photo_, [&](ConvertPictureDialog* panel) {
        panelFrame = panel->frameGeometry();
        ClickButton(panel, QDialogButtonBox::Cancel);
    });
    QVERIFY2(!panelFrame.intersects(window_->frameGeometry()),
             qPrintable(QStringLiteral("panel %1,%2 %3x%4")
                            .arg(panelFrame.x())
                            .arg(panelFrame.y())
                            .arg(panelFrame.width())
                            .arg(panelFrame.height())));
}

namespace {

// The columns of the rows compared with the converter.
void ConverterColumns()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("page");           // the page imported to
    QTest::addColumn<int>("fitDowns");       // presses of Down on the fit box
    QTest::addColumn<int>("methodDowns");    // presses of Down on the method box
    QTest::addColumn<int>("brightnessUps");  // presses of PageUp: 10 each
    QTest::addColumn<int>("detailUps");      // presses of PageUp: 10 each
    QTest::addColumn<bool>("invert");
    QTest::addColumn<int>("zoomSteps");  // presses of + (negative: of -)
    QTest::addColumn<QPoint>("drag");    // on the page's zoomed view, in view pixels
    QTest::addColumn<QStringList>("options");
}

}  // namespace

void ImportPictureTest::sameBytesAsTheConverter_data()
{
    ConverterColumns();
    const QPoint still;
    // The "Best" search takes most of a row's time, in the panel and in the
    // converter: rows about something else search the picture message's
    // 72 x 28 pixels, a third of the screen's.
    QTest::newRow("PNG, the defaults") << "photo.png" << kScreenPage << 0 << 0 << 0 << 0 << false
                                       << 0 << still << QStringList{"--fit", "inside"};
    QTest::newRow("large JPEG, decoded reduced, fill")
        << "big.jpg" << kMessagePage << 1 << 0 << 0 << 0 << false << 0 << still
        << QStringList{"--fit", "fill"};
    QTest::newRow("JPEG, Otsu's threshold, stretch, brighter")
        << "big.jpg" << kScreenPage << 2 << 2 << 2 << 0 << false << 0 << still
        << QStringList{"--fit", "stretch", "--dither", "threshold", "--brightness", "20"};
    QTest::newRow("PNG, fill, most detail")
        << "photo.png" << kMessagePage << 1 << 0 << 0 << 5 << false << 0 << still
        << QStringList{"--fit", "fill", "--detail", "100"};
    QTest::newRow("PNG, Floyd-Steinberg, fill")
        << "photo.png" << kScreenPage << 1 << 3 << 0 << 0 << false << 0 << still
        << QStringList{"--fit", "fill", "--dither", "floyd-steinberg"};
    QTest::newRow("PNG, actual size, inverted")
        << "photo.png" << kMessagePage << 3 << 0 << 0 << 0 << true << 0 << still
        << QStringList{"--fit", "actual", "--invert"};
    // Cut around the head, not the middle, by the panel as by the converter.
    QTest::newRow("PNG portrait, fill, the focus on its subject")
        << "portrait.png" << kMessagePage << 1 << 3 << 0 << 0 << false << 0 << still
        << QStringList{"--fit", "fill", "--dither", "floyd-steinberg"};
    QTest::newRow("PNG, fill, the focus on the colourful subject")
        << "colourful.png" << kMessagePage << 1 << 3 << 0 << 0 << false << 0 << still
        << QStringList{"--fit", "fill", "--dither", "floyd-steinberg"};
    // Outside every ANSI code page, in the editor and in the converter.
    QTest::newRow("PNG, a Cyrillic name") << "фото.png" << kMessagePage << 0 << 0 << 0 << 0 << false
                                          << 0 << still << QStringList{"--fit", "inside"};
}

// The picture moved and zoomed under the page, by keys and a drag on the
// page's zoomed view, and the converter's --zoom and --offset.
void ImportPictureTest::framingGivesTheConvertersBytes_data()
{
    ConverterColumns();
    // With Floyd-Steinberg, quick in a sanitizer's build too. 100 * 2^(3/8)
    // = 129.7; a drag of 5 view pixels is a page pixel.
    QTest::newRow("PNG, fill, zoomed in, moved")
        << "photo.png" << kScreenPage << 1 << 3 << 0 << 0 << false << 3 << QPoint(26, -12)
        << QStringList{"--fit",  "fill", "--dither", "floyd-steinberg",
                       "--zoom", "130",  "--offset", "5,-2"};
    // Zoomed about the head and moved from there.
    QTest::newRow("PNG portrait, fill, zoomed in, moved")
        << "portrait.png" << kScreenPage << 1 << 3 << 0 << 0 << false << 3 << QPoint(26, -12)
        << QStringList{"--fit",  "fill", "--dither", "floyd-steinberg",
                       "--zoom", "130",  "--offset", "5,-2"};
    // 100 * 2^(-5/8) = 64.8: smaller than the fit, moved off the left edge.
    QTest::newRow("large JPEG, inside, zoomed out, moved")
        << "big.jpg" << kScreenPage << 0 << 3 << 0 << 0 << false << -5 << QPoint(-100, 33)
        << QStringList{"--fit",  "inside", "--dither", "floyd-steinberg",
                       "--zoom", "65",     "--offset", "-20,6"};
    // 100 * 2^(16/8): read again for the detail.
    QTest::newRow("large JPEG, fill, four times larger")
        << "big.jpg" << kScreenPage << 1 << 3 << 0 << 0 << false << 16 << QPoint(0, 50)
        << QStringList{"--fit",  "fill", "--dither", "floyd-steinberg",
                       "--zoom", "400",  "--offset", "0,10"};
    // Read first scaled by libwebp, then at full size cropped to the rows
    // around the page, moved within them.
    QTest::newRow("large WebP, fill, four times larger")
        << "big.webp" << kScreenPage << 1 << 3 << 0 << 0 << false << 16 << QPoint(0, 50)
        << QStringList{"--fit",  "fill", "--dither", "floyd-steinberg",
                       "--zoom", "400",  "--offset", "0,10"};
}

void ImportPictureTest::CompareWithTheConverter()
{
    QFETCH(QString, file);
    QFETCH(int, page);
    QFETCH(int, fitDowns);
    QFETCH(int, methodDowns);
    QFETCH(int, brightnessUps);
    QFETCH(int, detailUps);
    QFETCH(bool, invert);
    QFETCH(int, zoomSteps);
    QFETCH(QPoint, drag);
    QFETCH(QStringList, options);
    if (file.endsWith(QLatin1String(".jpg"))) {
        // JPEG is promised on every system: no writer for it here is a failure.
        QVERIFY2(QImageWriter::supportedImageFormats().contains("jpeg"),
                 "no JPEG writer (a Qt image plugin, which the set-up installs)");
    }
    const QString input = Picture(file);
    ClickTab(*window_, page);
    ImportPicture(*window_, input, [&](ConvertPictureDialog* panel) {
        for (int i = 0; i < fitDowns; ++i)
            QTest::keyClick(Control<QComboBox>(panel, "FitBox"), Qt::Key_Down);
        for (int i = 0; i < methodDowns; ++i)
            QTest::keyClick(Control<QComboBox>(panel, "MethodBox"), Qt::Key_Down);
        for (int i = 0; i < brightnessUps; ++i)
            QTest::keyClick(Control<QSlider>(panel, "BrightnessSlider"), Qt::Key_PageUp);
        for (int i = 0; i < detailUps; ++i)
            QTest::keyClick(Control<QSlider>(panel, "DetailSlider"), Qt::Key_PageUp);
        if (invert) {
            auto* box = Control<QCheckBox>(panel, "InvertBox");
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        }
        QVERIFY(Settled(panel));
        for (int i = 0; i < std::abs(zoomSteps); ++i)
            QTest::keyClick(panel, zoomSteps > 0 ? Qt::Key_Plus : Qt::Key_Minus);
        if (!drag.isNull()) {
            QWidget* view = Find(*window_, QStringLiteral("oboi"));
            const QPoint from(280, 160);
            Press(view, from);
            Move(view, from + drag / 2);
            Move(view, from + drag);
            Release(view, from + drag);
        }
        QVERIFY(Settled(panel));
        // At once, the best result most likely still coming: OK waits for it.
        ClickButton(panel, QDialogButtonBox::Ok);
        QVERIFY(panel->Result() == Pixels(*window_, static_cast<DocumentKind>(page)));
    });
    const QString edited = folder_->filePath(QStringLiteral("edited"));
    QCOMPARE(RunFileCommand(*window_, QStringLiteral("Saveas1"), edited), QString());

    std::vector<std::string> args;
    for (const QString& option : options)
        args.push_back(option.toStdString());
    const QString converted = folder_->filePath(QStringLiteral("converted"));
    const PageFile pageFile = FileOf(page);
    args.insert(args.end(), {pageFile.kind, input.toStdString(), converted.toStdString()});
    std::ostringstream out, err;
    QCOMPARE(tamvero::RunConvert(args, out, err), tamvero::kConvertOk);
    const QByteArray bytes = ReadAll(edited);
    QCOMPARE(bytes.size(), pageFile.size);
    QVERIFY(bytes.size() - bytes.count('\0') > 11);  // a picture, not a blank page
    QCOMPARE(ReadAll(converted), bytes);
}

void ImportPictureTest::unreadableFileShowsWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");  // null: the file is not created
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing.png" << QByteArray() << "Cannot open file @.";
    QTest::newRow("missing, the name in the message intact")
        << "нет такого.png" << QByteArray() << "Cannot open file @.";
    QTest::newRow("not a picture")
        << "junk.jpg" << QByteArray("not a picture")
        << "Cannot read picture @: this is not a picture format Tamvero reads.";
#ifndef Q_OS_WIN
    // Opened without waiting, refused unread: neither holds up the editor.
    QTest::newRow("a FIFO named like a picture")
        << "photo.png" << QByteArray("<fifo>") << "Cannot open file @.";
    QTest::newRow("a device named like a picture")
        << "photo.png" << QByteArray("<device>") << "Cannot open file @.";
#endif
}

void ImportPictureTest::unreadableFileShowsWhy()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = folder_->filePath(name);
    QFile::remove(path);
#ifndef Q_OS_WIN
    if (bytes == "<fifo>")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (bytes == "<device>")
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else
#endif
        if (!bytes.isNull())
        WriteAll(path, bytes);
    const std::vector<std::uint8_t> before = Pixels(*window_);
    bool panelShown = false;
    const QString error = ImportPicture(*window_, path, [&](ConvertPictureDialog* panel) {
        panelShown = true;
        panel->reject();
    });
    QVERIFY(!panelShown);  // with a picture in it
    QCOMPARE(error, QString(message).replace(QLatin1Char('@'), QDir::toNativeSeparators(path)));
    // the panel closed and is gone
    QVERIFY(window_->findChildren<ConvertPictureDialog*>().isEmpty());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(Pixels(*window_) == before);
    QCOMPARE(window_->History(DocumentKind::Screen)->count(), 0);

    // The dialog, titled for what it does, does not offer the name again.
    QString title;
    QStringList offered;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        offered = dialog->selectedFiles();
        dialog->reject();
    });
    ChooseMenu(*window_, QStringLiteral("File1"), QStringLiteral("ImportPicture1"));
    QTRY_COMPARE(title, QStringLiteral("Import picture"));
    QVERIFY2(!offered.contains(path), qPrintable(offered.join(QLatin1Char(' '))));
}

void ImportPictureTest::imageInMemoryOpensThePanel()
{
    // A transparent image with a black bar: transparency counts as white.
    QImage image(112, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int x = 0; x < 112; ++x)
        image.setPixelColor(x, 10, Qt::black);
    WhenModal<ConvertPictureDialog>([&](ConvertPictureDialog* panel) {
        QVERIFY(Settled(panel));
        ClickButton(panel, QDialogButtonBox::Ok);
    });
    window_->ConvertAndImport(image, QStringLiteral("Paste"));
    const auto& document = window_->Document(DocumentKind::Screen);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 112; ++x)
            QCOMPARE(document.IsBlack(x, y), y == 10);
    QCOMPARE(UndoText(*window_), QStringLiteral("Undo Paste"));
}

// While the panel is up, a drag on the page's zoomed view moves the picture
// and the wheel zooms it, the page following; the rest of the window waits
// (no paint stroke, no page switch); after the panel the view paints again.
void ImportPictureTest::dragOnThePageMovesOnlyThePicture()
{
    QWidget* view = Find(*window_, QStringLiteral("oboi"));
    QUndoStack* history = window_->History(DocumentKind::Screen);
    const std::vector<std::uint8_t> blank = Pixels(*window_);
    ImportPicture(*window_, photo_, [&](ConvertPictureDialog* panel) {
        const std::vector<std::uint8_t> first = Pixels(*window_);
        Press(view, {100, 100});
        Move(view, {150, 80});
        Release(view, {150, 80});
        QVERIFY(Settled(panel));
        QCOMPARE(panel->ShownFraming().offsetX, 10);
        QCOMPARE(panel->ShownFraming().offsetY, -4);
        QVERIFY(Pixels(*window_) != first);
        QVERIFY(Pixels(*window_) == panel->Result());
        CompareViews(*window_, kScreenPage);

        QWheelEvent wheel(QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), QPoint(),
                          QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        QVERIFY(Settled(panel));
        QCOMPARE(panel->ShownFraming().zoomPercent, 119);  // two eighths of a doubling
        QCOMPARE(Control<QSlider>(panel, "ZoomSlider")->value(), 2);

        QTabBar* tabs = Find<QTabWidget>(*window_, QStringLiteral("PageControl1"))->tabBar();
        Click(tabs, tabs->tabRect(0).center());
        QCOMPARE(window_->ActiveKind(), DocumentKind::Screen);
        QCOMPARE(history->count(), 0);
        ClickButton(panel, QDialogButtonBox::Cancel);
    });
    QVERIFY(Pixels(*window_) == blank);
    QCOMPARE(history->count(), 0);
    Click(view, {7, 7});  // the pencil again
    QCOMPARE(history->count(), 1);
    QVERIFY(window_->Document(DocumentKind::Screen).IsBlack(1, 1));
}

void ImportPictureTest::droppedPictureOpensThePanel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("PNG") << "dropped.png" << QByteArray("PNG");
    QTest::newRow("JPEG in capitals") << "DROPPED.JPG" << QByteArray("JPEG");
    // Known by its content, as the readers know it.
    QTest::newRow("PNG without an extension") << "dropped" << QByteArray("PNG");
}

// A dropped picture goes through the panel as with Import picture: OK gives
// the converter's bytes for the file, as one step of the page. On the
// picture message, whose search is the quicker.
void ImportPictureTest::droppedPictureOpensThePanel()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    ClickTab(*window_, kMessagePage);
    // PNG and JPEG are promised on every system: a missing one fails.
    QVERIFY2(QImageWriter::supportedImageFormats().contains(format.toLower()),
             "no writer here for a promised format");
    const QString path = folder_->filePath(name);
    QVERIFY(Photo(300, 200).save(path, format.constData()));
    bool shown = false;
    WhenModal<ConvertPictureDialog>([&](ConvertPictureDialog* panel) {
        shown = true;
        QVERIFY(Settled(panel));
        ClickButton(panel, QDialogButtonBox::Ok);
    });
    QVERIFY(DropFiles(*window_, {path}));
    QTRY_VERIFY(shown);
    QTRY_COMPARE(UndoText(*window_), QStringLiteral("Undo Import picture"));
    window_->activateWindow();
    const QString edited = folder_->filePath(QStringLiteral("edited"));
    QCOMPARE(RunFileCommand(*window_, QStringLiteral("Saveas1"), edited), QString());
    const QString converted = folder_->filePath(QStringLiteral("converted"));
    std::ostringstream out, err;
    QCOMPARE(tamvero::RunConvert({"--fit", "inside", FileOf(kMessagePage).kind, path.toStdString(),
                                  converted.toStdString()},
                                 out, err),
             tamvero::kConvertOk);
    const QByteArray bytes = ReadAll(edited);
    QCOMPARE(bytes.size(), FileOf(kMessagePage).size);
    QCOMPARE(ReadAll(converted), bytes);
}

void ImportPictureTest::closingEndsThePanelFirst_data()
{
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("nothing drawn: closes at once") << false << int(QMessageBox::NoButton) << true;
    QTest::newRow("drawn, Save") << true << int(QMessageBox::Save) << true;
    QTest::newRow("drawn, Discard") << true << int(QMessageBox::Discard) << true;
    QTest::newRow("drawn, Cancel") << true << int(QMessageBox::Cancel) << false;
}

// The window's close (the title bar, Alt+F4, the window manager's) with the
// panel up ends the panel as Cancel would, then closes as without it: at
// once with nothing changed; over a drawing made before the import it asks,
// about the drawing: the page shows it behind the question, and Save writes
// it, not the preview. Cancel keeps the window, the panel stays closed.
void ImportPictureTest::closingEndsThePanelFirst()
{
    QFETCH(bool, drawn);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    const QString path = folder_->filePath(QStringLiteral("screen"));
    QList<QPoint> cells;
    if (drawn) {
        DrawCell(*window_, {1, 1});
        QCOMPARE(RunFileCommand(*window_, QStringLiteral("Saveas1"), path), QString());
        window_->activateWindow();
        DrawCell(*window_, {2, 3});  // unsaved
        cells = {{1, 1}, {2, 3}};
    }
    const QByteArray saved = ReadAll(path);
    const std::vector<std::uint8_t> drawing = Pixels(*window_);
    QUndoStack* history = window_->History(DocumentKind::Screen);
    const int steps = history->count();
    Asked asked;
    ImportPicture(*window_, photo_, [&](ConvertPictureDialog* panel) {
        QVERIFY(Pixels(*window_) != drawing);  // the preview shows
        if (drawn)
            WhenCloseQuestion(*window_, static_cast<QMessageBox::StandardButton>(answer), &asked);
        window_->windowHandle()->close();
        QVERIFY(!panel->isVisible());
    });
    QTRY_VERIFY(window_->findChildren<ConvertPictureDialog*>().isEmpty());
    QCOMPARE(window_->isVisible(), !closes);
    QCOMPARE(asked.asked, drawn);
    if (drawn) {
        ForgetModalHandlers();
        QCOMPARE(asked.text, QStringLiteral("Save the changes to “Обои” before closing?"));
        QVERIFY(!asked.panelShown);
        QVERIFY(asked.page == drawing);
    }
    QVERIFY(Pixels(*window_) == drawing);
    QCOMPARE(history->count(), steps);
    QCOMPARE(ReadAll(path), answer == QMessageBox::Save ? ScreenFile(cells) : saved);
    if (!closes) {
        // Kept open: the window is itself again, and the next close asks.
        DrawCell(*window_, {4, 4});
        QCOMPARE(history->count(), steps + 1);
        Asked again;
        WhenCloseQuestion(*window_, QMessageBox::Discard, &again);
        window_->windowHandle()->close();
        QVERIFY(again.asked);
        QVERIFY(!window_->isVisible());
    }
}

void ImportPictureTest::sessionEndKeepsNoPreview_data()
{
    QTest::addColumn<bool>("mayAsk");
    QTest::newRow("the session lets it ask: Save") << true;
    QTest::newRow("no question allowed") << false;
}

// The session's end with the panel up: the panel ends as Cancel would, and
// what is kept is the drawing made before the import, never the preview.
void ImportPictureTest::sessionEndKeepsNoPreview()
{
    QFETCH(bool, mayAsk);
    const QString path = folder_->filePath(QStringLiteral("screen"));
    DrawCell(*window_, {1, 1});
    QCOMPARE(RunFileCommand(*window_, QStringLiteral("Saveas1"), path), QString());
    window_->activateWindow();
    DrawCell(*window_, {5, 2});  // unsaved
    const std::vector<std::uint8_t> drawing = Pixels(*window_);
    Asked asked;
    bool committed = false;
    ImportPicture(*window_, photo_, [&](ConvertPictureDialog* panel) {
        QVERIFY(Pixels(*window_) != drawing);
        bool shown = false;
        if (mayAsk)
            WhenCloseQuestion(*window_, QMessageBox::Save, &asked);
        else
            WhenModalWidget([&](QWidget* modal) {
                shown = true;
                modal->close();
                return true;
            });
        committed = window_->CommitUnsavedWork(mayAsk);
        QVERIFY(!panel->isVisible());
        if (!mayAsk) {
            QVERIFY(!shown);
            ForgetModalHandlers();
        }
    });
    QTRY_VERIFY(window_->findChildren<ConvertPictureDialog*>().isEmpty());
    QVERIFY(committed);
    QCOMPARE(asked.asked, mayAsk);
    if (mayAsk)
        QVERIFY(asked.page == drawing);
    QCOMPARE(ReadAll(path), ScreenFile({{1, 1}, {5, 2}}));
    QVERIFY(Pixels(*window_) == drawing);
    QVERIFY(window_->ChangedPages().empty());
}

QTEST_MAIN(ImportPictureTest)
#include "ImportPictureTest.moc"
