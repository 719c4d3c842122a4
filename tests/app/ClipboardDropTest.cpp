// Edit, Copy and Paste, and files dropped on the window, through the real
// window: what reaches the clipboard, what a paste or a drop does to the
// page, saved and undone, and that a failed drop changes nothing.

#include "ConvertPictureDialog.h"
#include "FileName.h"
#include "FrameCountBox.h"
#include "PhoneFile.h"
#include "PictureOperations.h"
#include "WindowDriver.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using tamvero::Colour;
using tamvero::DocumentKind;
using tamvero::PhoneDocument;
using namespace windowtest;

namespace {

// A line across the page and a corner pixel, drawn with the Line tool.
void DrawSomething(TForm1& window, int page)
{
    QTest::keySequence(&window, QKeySequence(QStringLiteral("L")));
    QWidget* view = Find(window, kZoomedViews[page]);
    Press(view, {2, 2});
    Release(view, {302, 62});
    QTest::keySequence(&window, QKeySequence(QStringLiteral("P")));
    Click(view, {7, 32});
}

// An RGB32 image of the size, white, with the given pixels in their colours.
QImage ImageOf(int width, int height, const QList<std::pair<QPoint, QRgb>>& pixels)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (const auto& [at, colour] : pixels)
        image.setPixel(at, colour);
    return image;
}

}  // namespace

class ClipboardDropTest : public QObject {
    Q_OBJECT
private slots:
    void init() { folder_.emplace(); }
    void copyPutsThePictureThere_data();
    void copyPutsThePictureThere();
    void paste_data();
    void paste();
    void pasteNeedsAnImage();
    void pasteOfGreysOpensTheConvertPanel_data();
    void pasteOfGreysOpensTheConvertPanel();
    void dropOpensOrImports_data();
    void dropOpensOrImports();
    void failedDropChangesNothing_data();
    void failedDropChangesNothing();
    void dragOfSeveralFilesIsRefused();

private:
    QString Path(const QString& name) const { return folder_->filePath(name); }

    std::optional<QTemporaryDir> folder_;
};

void ClipboardDropTest::copyPutsThePictureThere_data() { PageRows({0, 2}); }

// At actual size, exactly black and white, pixel for pixel.
void ClipboardDropTest::copyPutsThePictureThere()
{
    QFETCH(int, page);
    const auto window = StartWindow();
    ClickTab(*window, page);
    DrawSomething(*window, page);
    const PhoneDocument& document = window->Document(Kind(page));
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier);
    const QImage image = QGuiApplication::clipboard()->image();
    QCOMPARE(image.size(), QSize(document.width(), document.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y) & 0xFFFFFFu, document.IsBlack(x, y) ? 0u : 0xFFFFFFu);
}

void ClipboardDropTest::paste_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QList<QPoint>>("black");
    // Black and white only: taken as it is, no panel.
    QTest::newRow("Menu, black and white")
        << 3 << ImageOf(90, 40, {{{0, 0}, qRgb(0, 0, 0)}, {{89, 39}, qRgb(0, 0, 0)}})
        << QList<QPoint>{{0, 0}, {89, 39}};
    // Larger than the page: its top-left corner.
    QTest::newRow("OperatorLogo, top-left corner")
        << 1 << ImageOf(200, 100, {{{71, 13}, 0}, {{72, 13}, 0}, {{71, 14}, 0}, {{5, 5}, 0}})
        << QList<QPoint>{{5, 5}, {71, 13}};
    // Smaller: the rest of the page turns white, the drawing there too.
    QTest::newRow("Screen, small picture")
        << 2 << ImageOf(20, 10, {{{19, 9}, 0}}) << QList<QPoint>{{19, 9}};
    // Transparent pixels are white whatever colour they store (0x00000000 is
    // "transparent black"); opaque black stays black.
    QImage clear(72, 28, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    clear.setPixel(3, 4, qRgba(0, 0, 0, 255));
    QTest::newRow("PictureMessage, transparent") << 0 << clear << QList<QPoint>{{3, 4}};
}

// One step, saved as pasted, undone back to the drawing before.
void ClipboardDropTest::paste()
{
    QFETCH(int, page);
    QFETCH(QImage, image);
    QFETCH(QList<QPoint>, black);
    const auto window = StartWindow();
    ClickTab(*window, page);
    DrawSomething(*window, page);
    const PhoneDocument before = window->Document(Kind(page));
    QGuiApplication::clipboard()->setImage(image);
    QVERIFY(window->findChild<QAction*>("Paste1")->isEnabled());

    QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
    PhoneDocument expected(Kind(page));
    for (QPoint p : black)
        expected.SetPixel(p.x(), p.y(), Colour::Black);
    CheckStepAndUndo(*window, page, expected, "Paste", before, folder_->path());
}

// Disabled while the clipboard holds no image; a copy enables it, and
// pasting the copy on another page gives that page the same picture.
void ClipboardDropTest::pasteNeedsAnImage()
{
    const auto window = StartWindow();
    QAction* paste = window->findChild<QAction*>("Paste1");
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QVERIFY(!paste->isEnabled());
    clipboard->setText(QStringLiteral("not a picture"));
    QVERIFY(!paste->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Offered(*window, "Undo1"), QStringLiteral("-"));

    ClickTab(*window, 1);
    DrawSomething(*window, 1);
    ChooseMenu(*window, "Edit1", "Copy1");
    QVERIFY(paste->isEnabled());
    ClickTab(*window, 0);
    ChooseMenu(*window, "Edit1", "Paste1");
    const PhoneDocument& logo = window->Document(DocumentKind::OperatorLogo);
    const PhoneDocument& message = window->Document(DocumentKind::PictureMessage);
    for (int y = 0; y < message.height(); ++y)
        for (int x = 0; x < message.width(); ++x)
            QCOMPARE(message.IsBlack(x, y), logo.IsBlack(x, y));
    CompareViews(*window, 0);
}

void ClipboardDropTest::pasteOfGreysOpensTheConvertPanel_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

// A picture with a grey in it goes through the Convert picture panel: OK
// makes its result one step called Paste, Cancel leaves the page as it was.
void ClipboardDropTest::pasteOfGreysOpensTheConvertPanel()
{
    QFETCH(bool, accept);
    const auto window = StartWindow();
    ClickTab(*window, 2);
    DrawSomething(*window, 2);
    const PhoneDocument before = window->Document(DocumentKind::Screen);
    QImage image = ImageOf(200, 100, {{{1, 1}, qRgb(0, 0, 0)}});
    for (int x = 0; x < 200; ++x)
        image.setPixel(x, 50, qRgb(128, 128, 128));
    QGuiApplication::clipboard()->setImage(image);

    std::vector<std::uint8_t> result;
    bool seen = false;
    WhenModal<ConvertPictureDialog>([&](ConvertPictureDialog* panel) {
        seen = true;
        QVERIFY(QTest::qWaitFor([&] { return panel->HasPicture() && !panel->Busy(); }));
        result = panel->Result();
        QDialogButtonBox* buttons = Find<QDialogButtonBox>(*panel, "Buttons");
        QTest::mouseClick(buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    });
    QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(seen);
    window->activateWindow();
    if (!accept) {
        QCOMPARE(BlackPixels(window->Document(DocumentKind::Screen)), BlackPixels(before));
        CompareViews(*window, 2);
        QCOMPARE(Offered(*window, "Undo1"), QStringLiteral("Undo Paint"));
        return;
    }
    PhoneDocument expected(DocumentKind::Screen);
    expected.AssignPixels(result);
    QVERIFY(BlackPixels(expected) != BlackPixels(before));
    CheckStepAndUndo(*window, 2, expected, "Paste", before, folder_->path());
}

// ---------------------------------------------------------------------------

void ClipboardDropTest::dropOpensOrImports_data()
{
    QTest::addColumn<int>("page");  // active when dropping
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("filesPage");  // where the file lands
    QTest::newRow("bmp onto Menu") << 3 << "picture.bmp" << 3;
    QTest::newRow("BMP in capitals onto PictureMessage") << 0 << "PICTURE.BMP" << 0;
    QTest::newRow("screen file from PictureMessage") << 0 << "wallpaper" << 2;
    QTest::newRow("logo file from Menu") << 3 << "logo.nol" << 1;
}

// A .bmp is imported into the active page; a phone file opens on its own
// page with its frame count; each is one step.
void ClipboardDropTest::dropOpensOrImports()
{
    QFETCH(int, page);
    QFETCH(QString, name);
    QFETCH(int, filesPage);
    const auto window = StartWindow();
    ClickTab(*window, filesPage);
    DrawSomething(*window, filesPage);
    const PhoneDocument before = window->Document(Kind(filesPage));
    ClickTab(*window, page);

    PhoneDocument file(Kind(filesPage));
    for (int x = 0; x < file.width(); x += 3)
        file.SetPixel(x, x % file.height(), Colour::Black);
    const QString path = Path(name);
    QString step;
    if (name.endsWith(".bmp", Qt::CaseInsensitive)) {
        QImage image(file.width(), file.height(), QImage::Format_RGB32);
        for (int y = 0; y < file.height(); ++y)
            for (int x = 0; x < file.width(); ++x)
                image.setPixel(x, y, file.IsBlack(x, y) ? 0xff000000u : 0xff0000ffu);
        QVERIFY(image.save(path, "BMP"));
        step = "Import";
    } else {
        PhoneDocument copy = file;
        tamvero::WritePhoneFile(copy, Utf8FileName(path), 33);
        step = "Open";
    }

    QVERIFY(DropFiles(*window, {path}));
    QTRY_COMPARE(window->ActiveKind(), Kind(filesPage));
    QTRY_COMPARE(BlackPixels(window->Document(Kind(filesPage))), BlackPixels(file));
    if (filesPage == 2)
        QCOMPARE(Find<FrameCountBox>(*window, "oboicadrs")->FrameCount(), 33);
    CheckStepAndUndo(*window, filesPage, file, step, before, folder_->path());
}

void ClipboardDropTest::failedDropChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");  // or "fifo", "folder": one of those made
    QTest::addColumn<QString>("message");   // %1: the file's path
    QTest::newRow("text file") << "notes.txt" << QByteArray("hello")
                               << "Unknown picture file extension (.txt)";
    QTest::newRow("no extension") << "README" << QByteArray("hello")
                                  << "Unknown picture file extension (.)";
    QTest::newRow("broken bmp") << "broken.bmp" << QByteArray("BMxx") << "Stream read error.";
    QTest::newRow("missing bmp") << "missing.bmp" << QByteArray() << "Cannot open file %1.";
    // Gone before it was read (or a start file's name mistyped): said so
    // whatever the name, not the extension's message.
    QTest::newRow("missing picture, its name intact")
        << "нет.jpg" << QByteArray() << "Cannot open file %1.";
    // There, but not to be read: the converter's words, not the extension's.
#ifndef Q_OS_WIN
    QTest::newRow("FIFO named as a phone file")
        << "wall.scr" << QByteArray("fifo") << "Cannot open file %1.";
#endif
    QTest::newRow("folder named as a phone file")
        << "logo.nol" << QByteArray("folder") << "Cannot open file %1.";
}

// The error box of Import, with Import's message; the drawing stays.
void ClipboardDropTest::failedDropChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const auto window = StartWindow();
    ClickTab(*window, 2);
    DrawSomething(*window, 2);
    const PhoneDocument before = window->Document(DocumentKind::Screen);
    const QString path = Path(name);
#ifndef Q_OS_WIN
    if (bytes == "fifo")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    if (bytes == "folder")
        QVERIFY(QDir().mkdir(path));
    else if (!bytes.isEmpty() && bytes != "fifo")
        WriteAll(path, bytes);

    QString shown;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        shown = box->text();
        QCOMPARE(box->windowTitle(), QStringLiteral("Tamvero for LG B1300"));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        box->button(QMessageBox::Ok)->click();
    });
    QVERIFY(DropFiles(*window, {path}));
    QTRY_COMPARE(shown, message.arg(QDir::toNativeSeparators(path)));
    QCOMPARE(window->ActiveKind(), DocumentKind::Screen);
    QCOMPARE(BlackPixels(window->Document(DocumentKind::Screen)), BlackPixels(before));
    CompareViews(*window, 2);
    QCOMPARE(Offered(*window, "Undo1"), QStringLiteral("Undo Paint"));
}

// One file at a time: a drag of two, or of a web address, is not taken.
void ClipboardDropTest::dragOfSeveralFilesIsRefused()
{
    const auto window = StartWindow();
    QVERIFY(!DropFiles(*window, {Path("a.bmp"), Path("b.bmp")}));
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("https://example.org/a.bmp"))});
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    QVERIFY(!enter.isAccepted());
}

QTEST_MAIN(ClipboardDropTest)
#include "ClipboardDropTest.moc"
