// The phone-logo formats in the window: File, Open... puts a picture on the
// page of its size (else the active page, top left) as one step; a broken
// file names what is wrong and changes nothing; File, Export... writes the
// active page in the format of the filter or the name, asking the operator
// once per run; a dropped file opens as Open does. The files are made with
// the formats' writer, which the tool tests check against Gammu, netpbm and
// ImageMagick.

#include "ExportDialog.h"
#include "FileName.h"
#include "OneBitFormats.h"
#include "WindowDriver.h"

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using tamvero::Colour;
using tamvero::DocumentKind;
using tamvero::OneBitFormat;
using tamvero::PhoneDocument;
using namespace windowtest;

// Runs the real window through its menus, file dialogs and drag and drop, then compares pixels,
// undo steps or file bytes with values worked out here. Pattern makes a picture that EncodeOneBit
// turns into file bytes, and Placed works out separately what the page should hold after it is
// opened. Pages go by index, 0 to 3, which Kind turns into a document kind. Each test starts its
// own window, and init gives it its own folder, so data rows share neither history nor files.
// Answers to modal dialogs are set up before the menu command that opens them.
Q_DECLARE_METATYPE(OneBitFormat)

namespace {

// A pattern that shows where the picture lands: a diagonal and the corners.
std::vector<std::uint8_t> Pattern(int width, int height)
{
    // One byte per pixel, row by row, 1 for black: the layout that EncodeOneBit and Placed both
    // take.
    std::vector<std::uint8_t> black(std::size_t(width * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x % height == y || ((x == 0 || x == width - 1) && (y == 0 || y == height - 1)))
                black[std::size_t(y * width + x)] = 1;
    return black;
}

// The page after an Open of that picture: its top-left corner, white beyond.
PhoneDocument Placed(DocumentKind kind, int width, int height,
                     const std::vector<std::uint8_t>& black)
{
    PhoneDocument document(kind);
    // Both bounds are the smaller of picture and page, so a 200 x 100 picture is clipped and a 30
    // x 20 one leaves the rest white. The index still steps by the picture's width, not the
    // page's.
    for (int y = 0; y < std::min(height, document.height()); ++y)
        for (int x = 0; x < std::min(width, document.width()); ++x)
            if (black[std::size_t(y * width + x)] != 0)
                document.SetPixel(x, y, Colour::Black);
    return document;
}

// The name as typed into the dialog's name box: selectFile() leaves a box
// that has the focus alone.
void TypeName(QFileDialog* dialog, const QString& path)
{
    // This is the object name of the line edit in Qt's own file dialog, so the dialog must not be
    // a native one. A failed QVERIFY leaves only this helper; the calling test runs on.
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(box != nullptr);
    box->setText(path);
}

// A line across the page, so that an Open has something to replace.
void DrawSomething(TForm1& window, int page)
{
    // The key picks the line tool, so the step is called Line, which later checks look for in the
    // Undo entry.
    QTest::keySequence(&window, QKeySequence(QStringLiteral("L")));
    QWidget* view = Find(window, kZoomedViews[page]);
    // With five view pixels to a cell, as the clicks in HistoryTest show, this runs from cell (0,
    // 0) to cell (60, 12), which fits even the 72 x 14 page.
    Press(view, {2, 2});
    Release(view, {302, 62});
}

}  // namespace

class FormatsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again for each data row. Replacing the
    // folder deletes the last one with its files, so a check that a file exists cannot be met by
    // an earlier row.
    void init() { folder_.emplace(); }
    void openPutsThePictureOnItsPage_data();
    void openPutsThePictureOnItsPage();
    void brokenFileChangesNothing_data();
    void brokenFileChangesNothing();
    void exportWritesTheActivePage_data();
    void exportWritesTheActivePage();
    void operatorIsAskedOncePerRun();
    void dropOpensAsOpenDoes_data();
    void dropOpensAsOpenDoes();

private:
    QString Path(const QString& name) const { return folder_->filePath(name); }

    // Empty until init has run; Path dereferences it without a check.
    std::optional<QTemporaryDir> folder_;
};

void FormatsTest::openPutsThePictureOnItsPage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("page");  // active before
    // The page expected to be active afterwards. Where the picture has no page's size, it equals
    // the page that was active before.
    QTest::addColumn<int>("opensOn");
    QTest::addColumn<QString>("step");
    QTest::newRow("NOL operator logo") << "logo.nol" << 72 << 14 << 1 << 0 << 1 << "Open";
    QTest::newRow("NLM picture message") << "card.nlm" << 72 << 28 << 1 << 3 << 0 << "Open";
    QTest::newRow("NLM of three frames")
        << "anim.NLM" << 72 << 28 << 3 << 1 << 0 << "Open (first of 3 frames)";
    QTest::newRow("PBM of the screen's size") << "wall.pbm" << 112 << 64 << 1 << 1 << 2 << "Open";
    QTest::newRow("WBMP of the menu's size") << "menu.wbmp" << 90 << 40 << 1 << 0 << 3 << "Open";
    // This row and the next two have sizes that match no page, so the picture must stay on the
    // active page: smaller, larger in both directions, and 84 x 48 on the 112 x 64 screen.
    QTest::newRow("OTB smaller than the active page")
        << "small.otb" << 30 << 20 << 1 << 2 << 2 << "Open";
    QTest::newRow("PNG larger than the active page")
        << "big.png" << 200 << 100 << 1 << 1 << 1 << "Open";
    QTest::newRow("NSL startup logo onto the screen")
        << "start.nsl" << 84 << 48 << 1 << 2 << 2 << "Open";
}

void FormatsTest::openPutsThePictureOnItsPage()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, frames);
    QFETCH(int, page);
    QFETCH(int, opensOn);
    QFETCH(QString, step);
    const auto window = StartWindow();
    ClickTab(*window, opensOn);
    // Drawn on the page that will receive the picture, before the copy is taken, so that undoing
    // the Open has to bring back the line and not a blank page.
    DrawSomething(*window, opensOn);
    const PhoneDocument before = window->Document(Kind(opensOn));
    ClickTab(*window, page);

    const std::vector<std::uint8_t> black = Pattern(width, height);
    // The result is dereferenced unchecked, so each row's name needs an extension that
    // FormatFromName knows. The row anim.NLM has it in capitals.
    const auto format = *tamvero::FormatFromName(name.toStdString());
    std::vector<std::uint8_t> bytes = tamvero::EncodeOneBit(format, width, height, black);
    // The header byte holds the number of frames after the first, so three frames are written as
    // 2.
    if (frames > 1) {
        // More frames of the same size behind the first, their count in the header.
        bytes[6] = static_cast<std::uint8_t>(frames - 1);
        // All that follows the ten header bytes is one frame. The size is taken before the loop,
        // as each insert makes the vector longer.
        const std::size_t frame = bytes.size() - 10;
        for (int i = 1; i < frames; ++i)
            bytes.insert(bytes.end(), frame, std::uint8_t{0xFF});
    }
    const QString path = Path(name);
    WriteAll(path, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<qsizetype>(bytes.size())));

    // RunFileCommand gives back the message the window showed; an empty string means the file
    // opened without complaint.
    QCOMPARE(RunFileCommand(*window, QStringLiteral("OpenPhoneFile1"), path), QString());
    QCOMPARE(window->ActiveKind(), Kind(opensOn));
    const PhoneDocument expected = Placed(Kind(opensOn), width, height, black);
    QCOMPARE(BlackPixels(window->Document(Kind(opensOn))), BlackPixels(expected));
    CheckStepAndUndo(*window, opensOn, expected, step, before, folder_->path());
}

void FormatsTest::brokenFileChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");  // %1: the file's path
    // The explicit length of 20 keeps the zero bytes; without it the array would end after "NOL".
    // Byte 10 is 0x48 = 72 and byte 12 is 0x0e = 14, the size in the message. That needs 72 * 14 =
    // 1008 pixels, and 900 follow.
    QByteArray nol("NOL\0\1\0\0\0\0\0\x48\0\x0e\0\1\0\1\0\0\0", 20);
    QTest::newRow("NOL short of pixels")
        << "logo.nol" << nol + QByteArray(900, '0')
        << "Cannot read %1: the NOL header says 72 x 14 but the file holds 900 pixels.";
    // The message quotes only the first eight characters of the bad word: "sixty-four" becomes
    // "sixty-fo".
    QTest::newRow("PBM with words for digits")
        << "wall.pbm" << QByteArray("P1\n112 sixty-four\n")
        << "Cannot read %1: the PBM header has \"sixty-fo\" where a number belongs.";
    QTest::newRow("PNG that is no PNG")
        << "logo.png" << QByteArray("GIF89a")
        << "Cannot read %1: it is not a PNG file (it does not begin with \\x89PNG)";
}

void FormatsTest::brokenFileChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const auto window = StartWindow();
    ClickTab(*window, 2);
    DrawSomething(*window, 2);
    const PhoneDocument before = window->Document(DocumentKind::Screen);
    const QString path = Path(name);
    WriteAll(path, bytes);
    QCOMPARE(RunFileCommand(*window, QStringLiteral("OpenPhoneFile1"), path), message.arg(path));
    QCOMPARE(window->ActiveKind(), DocumentKind::Screen);
    QCOMPARE(BlackPixels(window->Document(DocumentKind::Screen)), BlackPixels(before));
    CompareViews(*window, 2);
    // The line is still the latest step, so the refused file has added nothing to the history.
    QCOMPARE(Offered(*window, "Undo1"), QStringLiteral("Undo Line"));
}

void FormatsTest::exportWritesTheActivePage_data()
{
    QTest::addColumn<int>("page");
    // A column of this type needs the Q_DECLARE_METATYPE at the top of the file.
    QTest::addColumn<OneBitFormat>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<OneBitFormat>("format");
    // A name typed without an extension gets the one of the chosen filter.
    QTest::newRow("WBMP by its filter") << 3 << OneBitFormat::Wbmp << "menu"
                                        << "menu.wbmp" << OneBitFormat::Wbmp;
    // The filter says PNG, but the typed extension decides the format, and its capitals stay in
    // the file's name.
    QTest::newRow("the name's extension over the filter") << 2 << OneBitFormat::Png << "wall.OTB"
                                                          << "wall.OTB" << OneBitFormat::Otb;
    QTest::newRow("plain PBM by its filter") << 0 << OneBitFormat::PlainPbm << "card.pbm"
                                             << "card.pbm" << OneBitFormat::PlainPbm;
    QTest::newRow("NGG of the operator logo") << 1 << OneBitFormat::Ngg << "group.ngg"
                                              << "group.ngg" << OneBitFormat::Ngg;
}

void FormatsTest::exportWritesTheActivePage()
{
    QFETCH(int, page);
    QFETCH(OneBitFormat, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(OneBitFormat, format);
    const auto window = StartWindow();
    ClickTab(*window, page);
    DrawSomething(*window, page);
    const PhoneDocument& document = window->Document(Kind(page));

    // Set up before the menu is chosen, because the modal dialog holds up the command until
    // something answers it.
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        dialog->selectNameFilter(ExportFilter(filter));
        TypeName(dialog, Path(typed));
        // QFileDialog makes accept protected while QDialog has it public. The call is virtual, so
        // the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    ChooseMenu(*window, QStringLiteral("File1"), QStringLiteral("Export1"));
    QTRY_VERIFY(QFile::exists(Path(written)));
    const QByteArray bytes = ReadAll(Path(written));
    // Copied into unsigned bytes so that both sides of the comparison have the type EncodeOneBit
    // returns.
    const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    QCOMPARE(data,
             tamvero::EncodeOneBit(format, document.width(), document.height(), document.Pixels()));
    // A copy: the page's history and Save as are as they were.
    QCOMPARE(Offered(*window, "Undo1"), QStringLiteral("Undo Line"));
}

// NOL asks the MCC and MNC; later exports of NOL and of an NLM operator
// logo keep them; an NLM of another page does not ask.
void FormatsTest::operatorIsAskedOncePerRun()
{
    const auto window = StartWindow();
    ClickTab(*window, 1);
    DrawSomething(*window, 1);
    int asked = 0;
    QString offered;
    // The handler copies answer but refers to name, which lives until exportAs returns, after the
    // wait for the file.
    const auto exportAs = [&](const QString& name, bool answer) {
        WhenModal<QFileDialog>([&, answer](QFileDialog* dialog) {
            if (answer)
                WhenModalWidget([&](QWidget* widget) {
                    if (widget->objectName() != QStringLiteral("NetworkCodeDialog"))
                        return false;
                    ++asked;
                    // Read before the boxes are overwritten, to record what the dialog proposes on
                    // first use.
                    offered = Find<QLineEdit>(*widget, "Mcc")->text() + QLatin1Char(' ') +
                              Find<QLineEdit>(*widget, "Mnc")->text();
                    Find<QLineEdit>(*widget, "Mcc")->setText(QStringLiteral("250"));
                    Find<QLineEdit>(*widget, "Mnc")->setText(QStringLiteral("2"));
                    static_cast<QDialog*>(widget)->accept();
                    return true;
                });
            dialog->selectNameFilter(ExportFilter(*tamvero::FormatFromName(name.toStdString())));
            TypeName(dialog, Path(name));
            static_cast<QDialog*>(dialog)->accept();
        });
        ChooseMenu(*window, QStringLiteral("File1"), QStringLiteral("Export1"));
        // With answer false nothing stands ready to fill in the network dialog, so the file's
        // appearance shows that the export got through without it.
        QTRY_VERIFY(QFile::exists(Path(name)));
    };
    exportAs(QStringLiteral("first.nol"), true);
    QCOMPARE(asked, 1);
    QCOMPARE(offered, QStringLiteral("000 00"));
    exportAs(QStringLiteral("second.nol"), false);
    exportAs(QStringLiteral("logo.nlm"), false);
    QCOMPARE(asked, 1);
    // The second file was written without a question, so the same codes in it show that the first
    // answer was kept.
    for (const char* name : {"first.nol", "second.nol"}) {
        const QByteArray nol = ReadAll(Path(QLatin1String(name)));
        // MCC 250 = 0xFA, MNC 2, low bytes first.
        QCOMPARE(nol.mid(6, 4), QByteArray("\xFA\0\2\0", 4));
    }
    const QByteArray nlm = ReadAll(Path(QStringLiteral("logo.nlm")));
    QCOMPARE(nlm.at(5), '\0');  // the operator logo type
}

void FormatsTest::dropOpensAsOpenDoes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("opensOn");
    QTest::newRow("NOL from the menu page") << "logo.nol" << 72 << 14 << 1;
    QTest::newRow("black and white PNG of the card's size") << "card.png" << 72 << 28 << 0;
    QTest::newRow("NPM of the screen's size") << "wall.npm" << 112 << 64 << 2;
}

void FormatsTest::dropOpensAsOpenDoes()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, opensOn);
    const auto window = StartWindow();
    // No row opens on the menu page, so each drop has to change the active page.
    ClickTab(*window, 3);
    const std::vector<std::uint8_t> black = Pattern(width, height);
    const auto format = *tamvero::FormatFromName(name.toStdString());
    const std::vector<std::uint8_t> bytes = tamvero::EncodeOneBit(format, width, height, black);
    const QString path = Path(name);
    WriteAll(path, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<qsizetype>(bytes.size())));
    // Nothing was drawn here, so undoing the drop must give back the page as the window started
    // with it.
    const PhoneDocument before = window->Document(Kind(opensOn));
    QVERIFY(DropFiles(*window, {path}));
    // Retried while events are processed, because the file may be opened only after the drop event
    // has returned.
    QTRY_COMPARE(window->ActiveKind(), Kind(opensOn));
    const PhoneDocument expected = Placed(Kind(opensOn), width, height, black);
    QTRY_COMPARE(BlackPixels(window->Document(Kind(opensOn))), BlackPixels(expected));
    CheckStepAndUndo(*window, opensOn, expected, QStringLiteral("Open"), before, folder_->path());
}

// Supplies main with an application object and runs the private slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(FormatsTest)
#include "FormatsTest.moc"
