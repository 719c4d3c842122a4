// How files reach the editor: the file named on the command line, opened as
// a drop would open it, and the folders the file dialogs start in (Pictures
// for Import and Import picture, Documents for the rest, until the user has
// chosen a file), with the system's own dialogs on Windows only.

#include "FileDialogs.h"
#include "FileName.h"
#include "PhoneFile.h"
#include "WindowDriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_WIN
#include <shlobj.h>
#include <windows.h>
#endif

using tamvero::Colour;
using tamvero::DocumentKind;
using tamvero::PhoneDocument;
using namespace windowtest;

namespace {

// The folder the system names for the user's pictures or documents, as the
// system itself answers: Windows' known folders; on Linux the freedesktop
// user folders that initTestCase writes into user-dirs.dirs.
QString SystemFolder(StartFolder start, const QTemporaryDir& config)
{
#ifdef Q_OS_WIN
    Q_UNUSED(config);
    PWSTR path = nullptr;
    const KNOWNFOLDERID& id =
        start == StartFolder::Pictures ? FOLDERID_Pictures : FOLDERID_Documents;
    QString folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path)))
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    ::CoTaskMemFree(path);
    return QFileInfo(folder).isDir() ? folder : QDir::homePath();
#else
    return config.filePath(start == StartFolder::Pictures ? QStringLiteral("Картинки")
                                                          : QStringLiteral("Документы"));
#endif
}

// Chooses File, `entry`, notes the folder its dialog starts in, and cancels.
QString StartOf(TForm1& window, const char* entry)
{
    QString folder = QStringLiteral("no dialog");
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        folder = dialog->directory().absolutePath();
#ifdef Q_OS_WIN
        QVERIFY(!dialog->testOption(QFileDialog::DontUseNativeDialog));
#else
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
#endif
        dialog->reject();
    });
    ChooseMenu(window, QStringLiteral("File1"), QLatin1String(entry));
    window.activateWindow();
    return folder;
}

}  // namespace

class OpeningTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { ForgetChosenFolder(); }
    void dialogsStartInTheUsersFolders_data();
    void dialogsStartInTheUsersFolders();
    void afterAChoiceNewDialogsStartThere();
    void fileOnTheCommandLineOpens_data();
    void fileOnTheCommandLineOpens();
    void noFileLeavesTheEditorAsItStarts();
    void everyWayInTakesAFileAlike_data();
    void everyWayInTakesAFileAlike();

private:
    QTemporaryDir config_;
    QTemporaryDir files_;
};

void OpeningTest::initTestCase()
{
    QVERIFY(config_.isValid() && files_.isValid());
#ifndef Q_OS_WIN
    // The freedesktop way to name the user's folders, in a config folder of
    // the test's own.
    for (const char* name : {"Картинки", "Документы"})
        QVERIFY(QDir(config_.path()).mkpath(QString::fromUtf8(name)));
    QFile dirs(config_.filePath(QStringLiteral("user-dirs.dirs")));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write(("XDG_PICTURES_DIR=\"" + config_.filePath(QStringLiteral("Картинки")) +
                "\"\nXDG_DOCUMENTS_DIR=\"" + config_.filePath(QStringLiteral("Документы")) + "\"\n")
                   .toUtf8());
    dirs.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
#endif
}

void OpeningTest::dialogsStartInTheUsersFolders_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("pictures");
    QTest::newRow("Import") << "Open1" << true;
    QTest::newRow("Import picture") << "ImportPicture1" << true;
    QTest::newRow("Save as") << "Saveas1" << false;
    QTest::newRow("Open") << "OpenPhoneFile1" << false;
    QTest::newRow("Export") << "Export1" << false;
}

void OpeningTest::dialogsStartInTheUsersFolders()
{
    QFETCH(QString, entry);
    QFETCH(bool, pictures);
    const auto window = StartWindow();
    const QString expected =
        SystemFolder(pictures ? StartFolder::Pictures : StartFolder::Documents, config_);
    QCOMPARE(StartOf(*window, entry.toLatin1().constData()), QDir(expected).absolutePath());
    // Cancelled, it stays there.
    QCOMPARE(StartOf(*window, entry.toLatin1().constData()), QDir(expected).absolutePath());
}

// A file chosen in Import: Save as and Import picture, not used yet, start in
// its folder; the Documents folder is no longer where Save as starts.
void OpeningTest::afterAChoiceNewDialogsStartThere()
{
    const auto window = StartWindow();
    const QString folder = files_.filePath(QStringLiteral("Снимки"));
    QVERIFY(QDir().mkpath(folder));
    const QString bmp = folder + QStringLiteral("/a.bmp");
    QImage image(72, 28, QImage::Format_RGB32);
    image.fill(Qt::white);
    QVERIFY(image.save(bmp, "BMP"));
    QCOMPARE(RunFileCommand(*window, QStringLiteral("Open1"), bmp), QString());
    QCOMPARE(StartOf(*window, "Saveas1"), QDir(folder).absolutePath());
    QCOMPARE(StartOf(*window, "ImportPicture1"), QDir(folder).absolutePath());
}

void OpeningTest::fileOnTheCommandLineOpens_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("page");  // where it lands, from the first page
    QTest::newRow("BMP, imported") << "picture.bmp" << 0;
    QTest::newRow("screen file with a Cyrillic name") << "Обои" << 2;
    QTest::newRow("operator logo") << "logo.nol" << 1;
}

void OpeningTest::fileOnTheCommandLineOpens()
{
    QFETCH(QString, name);
    QFETCH(int, page);
    PhoneDocument file(Kind(page));
    for (int x = 0; x < file.width(); x += 3)
        file.SetPixel(x, x % file.height(), Colour::Black);
    const QString path = files_.filePath(name);
    if (name.endsWith(QLatin1String(".bmp"))) {
        QImage image(file.width(), file.height(), QImage::Format_RGB32);
        for (int y = 0; y < file.height(); ++y)
            for (int x = 0; x < file.width(); ++x)
                image.setPixel(x, y, file.IsBlack(x, y) ? 0xff000000u : 0xffffffffu);
        QVERIFY(image.save(path, "BMP"));
    } else {
        PhoneDocument copy = file;
        tamvero::WritePhoneFile(copy, Utf8FileName(path), 7);
    }
    const auto window = StartWindow();
    window->OpenStartFile({QStringLiteral("tamvero"), path});
    QTRY_COMPARE(window->ActiveKind(), Kind(page));
    QTRY_COMPARE(BlackPixels(window->Document(Kind(page))), BlackPixels(file));
}

void OpeningTest::noFileLeavesTheEditorAsItStarts()
{
    const auto window = StartWindow();
    window->OpenStartFile({QStringLiteral("tamvero")});
    // Whatever the call queued has run once the next queued call runs.
    bool ran = false;
    QTimer::singleShot(0, window.get(), [&] { ran = true; });
    QTRY_VERIFY(ran);
    QCOMPARE(window->ActiveKind(), DocumentKind::PictureMessage);
    for (int page = 0; page < 4; ++page)
        QVERIFY(BlackPixels(window->Document(Kind(page))).isEmpty());
}

// Open, a drop, the command line and a pasted file (a file manager's copy)
// take a file alike, by its content: a black and white PNG under a name of
// no format opens on the page of its size; a BMP under any name but .bmp
// gets Import's words, a .png name's as a .jpg's.
void OpeningTest::everyWayInTakesAFileAlike_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");  // empty: opened on the menu page
    for (const char* way : {"Open", "drop", "command line", "paste"}) {
        QTest::addRow("%s, black and white PNG named menu_png.dat", way)
            << way << "menu_png.dat" << QString();
        QTest::addRow("%s, BMP named copy.bmp.png", way) << way << "copy.bmp.png"
                                                         << "Unknown picture file extension (.png)";
        QTest::addRow("%s, BMP named copy.jpg", way) << way << "copy.jpg"
                                                     << "Unknown picture file extension (.jpg)";
    }
}

void OpeningTest::everyWayInTakesAFileAlike()
{
    QFETCH(QString, way);
    QFETCH(QString, name);
    QFETCH(QString, message);
    PhoneDocument file(DocumentKind::Menu);
    for (int x = 0; x < file.width(); x += 3)
        file.SetPixel(x, x % file.height(), Colour::Black);
    QImage image(file.width(), file.height(), QImage::Format_RGB32);
    for (int y = 0; y < file.height(); ++y)
        for (int x = 0; x < file.width(); ++x)
            image.setPixel(x, y, file.IsBlack(x, y) ? 0xff000000u : 0xffffffffu);
    const QString path = files_.filePath(name);
    QVERIFY(image.save(path, message.isEmpty() ? "PNG" : "BMP"));

    const auto window = StartWindow();
    const auto before = BlackPixels(window->Document(DocumentKind::PictureMessage));
    QString shown;
    if (way == "Open") {
        shown = RunFileCommand(*window, QStringLiteral("OpenPhoneFile1"), path);
    } else {
        if (!message.isEmpty())
            WhenModal<QMessageBox>([&](QMessageBox* box) {
                shown = box->text();
                box->button(QMessageBox::Ok)->click();
            });
        if (way == "drop") {
            QVERIFY(DropFiles(*window, {path}));
        } else if (way == "command line") {
            window->OpenStartFile({QStringLiteral("tamvero"), path});
        } else {
            auto* copied = new QMimeData;
            copied->setUrls({QUrl::fromLocalFile(path)});
            QGuiApplication::clipboard()->setMimeData(copied);
            QTRY_VERIFY(window->findChild<QAction*>("Paste1")->isEnabled());
            ChooseMenu(*window, QStringLiteral("Edit1"), QStringLiteral("Paste1"));
        }
    }
    if (message.isEmpty()) {
        QTRY_COMPARE(window->ActiveKind(), DocumentKind::Menu);
        QTRY_COMPARE(BlackPixels(window->Document(DocumentKind::Menu)), BlackPixels(file));
        QCOMPARE(shown, QString());
    } else {
        QTRY_COMPARE(shown, message);
        QCOMPARE(window->ActiveKind(), DocumentKind::PictureMessage);
        QCOMPARE(BlackPixels(window->Document(DocumentKind::PictureMessage)), before);
    }
}

QTEST_MAIN(OpeningTest)
#include "OpeningTest.moc"
