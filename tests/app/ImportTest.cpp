// Import through each page's open dialog, with real events: what a file
// gives, that a failed or dismissed import leaves the drawing exactly as it
// was, and that the handset preview shows the result; the handset picture's
// recolouring at start-up.

#include "BmpWriter.h"
#include "PhoneFile.h"
#include "Views.h"
#include "WindowDriver.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>

#include <functional>

using tamvero::DocumentKind;
using namespace windowtest;

namespace {

using Colour24 = std::function<QRgb(int x, int y)>;

// A 24-bit bottom-up BMP, written by hand so that every colour is exactly
// what the test says.
QByteArray Bmp24(int width, int height, const Colour24& colour)
{
    const int stride = (width * 3 + 3) & ~3;
    QByteArray bytes(54 + stride * height, '\0');
    auto put32 = [&bytes](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<quint32>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<quint32>(width));
    put32(22, static_cast<quint32>(height));
    bytes[26] = 1;   // planes
    bytes[28] = 24;  // bits per pixel
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb c = colour(x, y);
            const int at = 54 + (height - 1 - y) * stride + x * 3;
            bytes[at] = static_cast<char>(qBlue(c));
            bytes[at + 1] = static_cast<char>(qGreen(c));
            bytes[at + 2] = static_cast<char>(qRed(c));
        }
    return bytes;
}

// A pattern with black on every edge of the area and beyond it.
bool Pattern(int x, int y) { return (x * 7 + y * 3) % 5 == 0 || x == y; }

QByteArray Bmp1(int width, int height)
{
    std::vector<std::uint8_t> black(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            black[static_cast<std::size_t>(y * width + x)] = Pattern(x, y) ? 1 : 0;
    const auto bytes = tamvero::EncodeBmp1(width, height, black);
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

// The black pixels the pattern gives inside the kind's area of a width x
// height picture: nothing beyond the picture, nothing beyond the area.
QList<QPoint> PatternIn(DocumentKind kind, int width, int height)
{
    QList<QPoint> black;
    const auto layout = tamvero::LayoutOf(kind);
    for (int y = 0; y < std::min(height, layout.height); ++y)
        for (int x = 0; x < std::min(width, layout.width); ++x)
            if (Pattern(x, y))
                black.append({x, y});
    return black;
}

QString Import(TForm1& window, const QString& path)
{
    return RunFileCommand(window, QStringLiteral("Open1"), path);
}

// Some drawing on the page, for the tests that it survives.
void Scribble(TForm1& window, int page)
{
    ClickTab(window, page);
    QWidget* view = Find(window, kZoomedViews[page]);
    Click(view, {7, 12});
    Click(view, {52, 33});
}

}  // namespace

class ImportTest : public QObject {
    Q_OBJECT
private slots:
    void init() { folder_.emplace(); }
    void importedPictures_data();
    void importedPictures();
    void failedImportChangesNothing_data();
    void failedImportChangesNothing();
    void dismissedDialogChangesNothing();
    void dialogsRememberTheirOwnName();
    void failedNameIsNotOfferedAgain_data();
    void failedNameIsNotOfferedAgain();
    void filterShowsBitmapsInAnyCase();
    void handsetIsRecolouredOnce();
    void enterOnATypedPath();

private:
    std::optional<QTemporaryDir> folder_;
};

void ImportTest::importedPictures_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QPoint>>("black");

    using K = DocumentKind;
    QTest::newRow("1-bit, the page's size")
        << 0 << "message.bmp" << Bmp1(72, 28) << PatternIn(K::PictureMessage, 72, 28);
    QTest::newRow("200 x 100: its top-left corner")
        << 0 << "big.bmp" << Bmp1(200, 100) << PatternIn(K::PictureMessage, 200, 100);
    QTest::newRow("50 x 20: the rest white")
        << 0 << "small.bmp" << Bmp1(50, 20) << PatternIn(K::PictureMessage, 50, 20);
    QTest::newRow("capitals: LOGO.BMP")
        << 1 << "LOGO.BMP" << Bmp1(72, 14) << PatternIn(K::OperatorLogo, 72, 14);
    // Not in every code page: the name must reach the file as it stands.
    QTest::newRow("a Cyrillic name")
        << 1 << "Логотип.bmp" << Bmp1(72, 14) << PatternIn(K::OperatorLogo, 72, 14);
    QTest::newRow("a screen") << 2 << "screen.Bmp" << Bmp1(112, 64)
                              << PatternIn(K::Screen, 112, 64);
    QTest::newRow("a screen-sized picture on the menu page")
        << 3 << "screen.bmp" << Bmp1(112, 64) << PatternIn(K::Menu, 112, 64);
    // Only exactly (0, 0, 0) is black; the nearest colours are not.
    const QList<QRgb> nearBlack = {qRgb(0, 0, 0), qRgb(1, 0, 0),       qRgb(0, 1, 0),
                                   qRgb(0, 0, 1), qRgb(128, 128, 128), qRgb(255, 255, 255)};
    QTest::newRow("24-bit near-black colours")
        << 1 << "colours.bmp"
        << Bmp24(72, 14, [&](int x, int y) { return nearBlack[(x + y) % nearBlack.size()]; })
        << [&] {
               QList<QPoint> black;
               for (int y = 0; y < 14; ++y)
                   for (int x = 0; x < 72; ++x)
                       if ((x + y) % nearBlack.size() == 0)
                           black.append({x, y});
               return black;
           }();
    QTest::newRow("0 bytes: a blank document")
        << 2 << "empty.bmp" << QByteArray() << QList<QPoint>();
}

// The page's document becomes the file's top-left area, shows it in both
// views, is saved as such, and the other pages keep their drawings.
void ImportTest::importedPictures()
{
    QFETCH(int, page);
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QList<QPoint>, black);

    const auto window = StartWindow();
    for (int other = 0; other < 4; ++other)
        Scribble(*window, other);
    QList<QList<QPoint>> before;
    for (DocumentKind kind : tamvero::kAllKinds)
        before.append(BlackPixels(window->Document(kind)));

    ClickTab(*window, page);
    const QString path = folder_->filePath(name);
    WriteAll(path, file);
    QCOMPARE(Import(*window, path), QString());

    const auto kind = static_cast<DocumentKind>(page);
    QCOMPARE(BlackPixels(window->Document(kind)), black);
    CompareViews(*window, page);
    for (int other = 0; other < 4; ++other)
        if (other != page)
            QCOMPARE(BlackPixels(window->Document(static_cast<DocumentKind>(other))),
                     before[other]);

    // Saved as shown, with the box's frame count, which the import left alone,
    // under a name like the picture's.
    const QString saved = folder_->filePath(QFileInfo(name).completeBaseName() + " saved");
    QCOMPARE(RunFileCommand(*window, QStringLiteral("Saveas1"), saved), QString());
    tamvero::PhoneDocument expected(kind);
    for (QPoint p : black)
        expected.SetPixel(p.x(), p.y(), tamvero::Colour::Black);
    const int frames = kind == DocumentKind::Screen ? 19 : kind == DocumentKind::Menu ? 4 : 0;
    const auto bytes = tamvero::PackPhoneFile(expected, frames);
    QCOMPARE(ReadAll(saved), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                        static_cast<qsizetype>(bytes.size())));
}

void ImportTest::failedImportChangesNothing_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");  // null: no file is written
    QTest::addColumn<QString>("message");  // %1 is the full path

    QTest::newRow("jpg") << 0 << "logo.jpg" << Bmp1(72, 28)
                         << "Unknown picture file extension (.jpg)";
    QTest::newRow("no extension") << 1 << "logo" << Bmp1(72, 14)
                                  << "Unknown picture file extension (.)";
    QTest::newRow("ico") << 1 << "logo.ico" << Bmp1(72, 14)
                         << "Unknown picture file extension (.ico)";
    QTest::newRow("missing") << 2 << "missing.bmp" << QByteArray() << "Cannot open file %1.";
    QTest::newRow("missing, the name in the message intact")
        << 2 << "Обои.bmp" << QByteArray() << "Cannot open file %1.";
    QTest::newRow("not a bitmap") << 3 << "text.bmp" << QByteArray(100, 'x')
                                  << "Bitmap image is not valid.";
    QTest::newRow("too short") << 0 << "short.bmp" << QByteArray("BM\x10\x00", 4)
                               << "Stream read error.";
    QTest::newRow("rows cut off") << 2 << "cut.bmp" << Bmp1(112, 64).left(100)
                                  << "Stream read error.";
}

void ImportTest::failedImportChangesNothing()
{
    QFETCH(int, page);
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QString, message);

    const auto window = StartWindow();
    Scribble(*window, page);
    const auto kind = static_cast<DocumentKind>(page);
    const auto before = BlackPixels(window->Document(kind));
    QVERIFY(!before.isEmpty());

    const QString path = folder_->filePath(name);
    if (!file.isNull())
        WriteAll(path, file);
    QCOMPARE(Import(*window, path),
             message.contains("%1") ? message.arg(QDir::toNativeSeparators(path)) : message);
    QCOMPARE(BlackPixels(window->Document(kind)), before);
    CompareViews(*window, page);
}

void ImportTest::dismissedDialogChangesNothing()
{
    const auto window = StartWindow();
    Scribble(*window, 2);
    const auto before = BlackPixels(window->Document(DocumentKind::Screen));
    bool seen = false;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        seen = true;
        dialog->reject();
    });
    ChooseMenu(*window, "File1", "Open1");
    QVERIFY(seen);
    QCOMPARE(BlackPixels(window->Document(DocumentKind::Screen)), before);
}

// Each page's open dialog offers the name last chosen in it, and no other
// page's.
void ImportTest::dialogsRememberTheirOwnName()
{
    const auto window = StartWindow();
    const QString logo = folder_->filePath(QStringLiteral("logo.bmp"));
    WriteAll(logo, Bmp1(72, 14));
    ClickTab(*window, 1);
    QCOMPARE(Import(*window, logo), QString());

    for (const auto& row : {std::pair{1, logo}, {0, QString()}}) {
        // Named copies, not a structured binding: clang 14 cannot capture one.
        const int page = row.first;
        const QString offered = row.second;
        ClickTab(*window, page);
        QString shown;
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            shown = dialog->objectName() + ":" +
                    (offered.isEmpty() ? QString() : dialog->selectedFiles().value(0));
            dialog->reject();
        });
        ChooseMenu(*window, "File1", "Open1");
        QCOMPARE(shown, QStringLiteral("OpenDialog%1:").arg(page + 1) + offered);
    }
}

void ImportTest::failedNameIsNotOfferedAgain_data()
{
    QTest::addColumn<bool>("importedBefore");
    QTest::newRow("a good name before it") << true;
    QTest::newRow("the first name chosen") << false;
}

// A name that failed to load is not offered again: the dialog offers the
// name before it, or none.
void ImportTest::failedNameIsNotOfferedAgain()
{
    QFETCH(bool, importedBefore);
    const auto window = StartWindow();
    ClickTab(*window, 1);
    const QString good = folder_->filePath(QStringLiteral("logo.bmp"));
    WriteAll(good, Bmp1(72, 14));
    if (importedBefore)
        QCOMPARE(Import(*window, good), QString());
    // In another folder: the dialog must not fall back on either name.
    QVERIFY(QDir(folder_->path()).mkdir(QStringLiteral("other")));
    const QString broken = folder_->filePath(QStringLiteral("other/broken.bmp"));
    WriteAll(broken, QByteArray(100, 'x'));
    // Typed, as a user does: selectFile() would add the name to the one offered.
    QString error;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            error = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(box != nullptr);
        box->setText(broken);
        static_cast<QDialog*>(dialog)->accept();
    });
    ChooseMenu(*window, "File1", "Open1");
    QTRY_COMPARE(error, QStringLiteral("Bitmap image is not valid."));
    window->activateWindow();

    QStringList offered;
    QString typed;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        offered = dialog->selectedFiles();
        if (auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            typed = box->text();
        dialog->reject();
    });
    ChooseMenu(*window, "File1", "Open1");
    QVERIFY2(!offered.contains(broken), qPrintable(offered.join(QLatin1Char(' '))));
    QVERIFY2(!typed.contains(QStringLiteral("broken")), qPrintable(typed));
    if (importedBefore)
        QCOMPARE(offered.value(0), good);
}

void ImportTest::filterShowsBitmapsInAnyCase()
{
    const auto window = StartWindow();
    QStringList filters;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        dialog->reject();
    });
    ChooseMenu(*window, "File1", "Open1");
    QCOMPARE(filters.size(), 1);
    QVERIFY(filters[0].startsWith(QStringLiteral("Bitmap files (")));
    const QString pattern = filters[0].section('(', 1).chopped(1);
    const QRegularExpression matches(QRegularExpression::wildcardToRegularExpression(pattern));
    for (const char* name : {"logo.bmp", "LOGO.BMP", "Logo.Bmp"})
        QVERIFY2(matches.match(QLatin1String(name)).hasMatch(), name);
    for (const char* name : {"logo.jpg", "logo.bmp.txt", "logo"})
        QVERIFY2(!matches.match(QLatin1String(name)).hasMatch(), name);
}

// At the first activation every exactly black pixel of the handset picture
// takes the window's face colour; every other pixel keeps its value.
void ImportTest::handsetIsRecolouredOnce()
{
    const QImage original =
        QImage(QStringLiteral(":/handset.bmp")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(original.size(), QSize(160, 334));
    const auto window = StartWindow();
    const QImage shown =
        Find<PictureView>(*window, "Image3")->picture().convertToFormat(QImage::Format_RGB32);
    const QRgb face = window->palette().color(QPalette::Button).rgb();
    QVERIFY(qGray(face) != 0);
    QCOMPARE(shown.size(), original.size());
    int recoloured = 0;
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x) {
            const QRgb before = original.pixel(x, y) & 0xFFFFFF;
            const QRgb after = shown.pixel(x, y);
            if (before == 0) {
                QCOMPARE(after, face);
                ++recoloured;
            } else {
                QCOMPARE(after, original.pixel(x, y));
            }
        }
    QVERIFY(recoloured > 0);
    for (int y = 85; y <= 148; ++y)
        for (int x = 27; x <= 129; ++x)
            QCOMPARE(shown.pixel(x, y), qRgb(255, 255, 255));
}

// Typing a whole path and pressing Enter imports it, on each page in turn
// and on a page whose dialog was used before: keys go through the window
// system, so a completer's list left up from an earlier dialog would take
// them. A completer shows its list again when a folder's listing arrives,
// even after its dialog has closed: such late listings are announced after
// each close, as the dialog's folder model announces them.
void ImportTest::enterOnATypedPath()
{
    const auto window = StartWindow();
    for (int page : {0, 1, 2, 3, 0}) {
        ClickTab(*window, page);
        const QString path = folder_->filePath(QStringLiteral("page%1/typed.bmp").arg(page));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        WriteAll(path, Bmp1(112, 64));
        bool listShown = false;
        bool closed = false;
        QPointer<QFileDialog> used;
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            used = dialog;
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            QWindow* keys = dialog->windowHandle();
            QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);  // over a remembered name
            for (QChar c : path)
                QTest::keyClick(keys, c.toLatin1());
            listShown =
                dialog->findChild<QLineEdit*>("fileNameEdit")->completer()->popup()->isVisible();
            QTest::keyClick(keys, Qt::Key_Return);
            closed = QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 2000);
            if (!closed)
                dialog->reject();
        });
        ChooseMenu(*window, QStringLiteral("File1"), QStringLiteral("Open1"));
        window->activateWindow();
        QVERIFY2(closed,
                 qPrintable(QStringLiteral("page %1: Enter left the dialog open").arg(page)));
        QVERIFY2(listShown, "the name completer no longer completes");
        QCOMPARE(BlackPixels(window->Document(static_cast<DocumentKind>(page))),
                 PatternIn(static_cast<DocumentKind>(page), 112, 64));
        QVERIFY(used != nullptr);
        for (QFileSystemModel* model : used->findChildren<QFileSystemModel*>())
            for (const QString& folder : {QFileInfo(path).absolutePath(), folder_->path()})
                emit model->directoryLoaded(folder);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }
}

QTEST_MAIN(ImportTest)
#include "ImportTest.moc"
