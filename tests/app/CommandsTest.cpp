// The real main window: its state after start-up, its layout, the pages, the
// frame-count boxes, and the commands New, Save as and Exit with their
// dialogs and the error box, driven by real mouse and key events.

#include "Application.h"
#include "ConvertPictureDialog.h"
#include "ErrorBox.h"
#include "FrameCountBox.h"
#include "Headers.h"
#include "PhoneFile.h"
#include "RadioGroup.h"
#include "TextDialog.h"
#include "Unit2.h"
#include "Views.h"
#include "WindowDriver.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProxyStyle>
#include <QRadioButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <qpa/qplatformwindow.h>

#include <new>
#include <stdexcept>

using tamvero::DocumentKind;
using namespace windowtest;

namespace {

const QStringList kSaveDialogs = {"SaveDialog1", "SaveDialog2", "SaveDialog3", "SaveDialog4"};
const QStringList kSaveFilters = {"Picture Message files (*)", "Operator's Logo files (*)",
                                  "Screen files (*)", "Menu files (*)"};

QRect InClient(const TForm1& window, const QWidget* widget)
{
    return {widget->mapTo(window.centralWidget(), QPoint(0, 0)), widget->size()};
}

// The file Save as must write for a document with these black pixels.
QByteArray ExpectedFile(DocumentKind kind, const QList<QPoint>& black, int frameCount)
{
    tamvero::PhoneDocument document(kind);
    for (QPoint p : black)
        document.SetPixel(p.x(), p.y(), tamvero::Colour::Black);
    const auto bytes = tamvero::PackPhoneFile(document, frameCount);
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

// Types into a frame-count box as a user does: focus, select all, keys.
void TypeInto(FrameCountBox* box, const QString& text)
{
    box->setFocus(Qt::TabFocusReason);
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
    else
        QTest::keyClicks(box, text);
}

// Save as on the active page, choosing `path` in the page's dialog.
// The title a platform window gives the window system for a window's title.
struct PlatformTitle : QPlatformWindow {
    using QPlatformWindow::formatWindowTitle;
};

void SaveAs(TForm1& window, const QString& path)
{
    bool seen = false;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        seen = true;
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    });
    ChooseMenu(window, "File1", "Saveas1");
    QVERIFY(seen);
}

// Escape, once the dialog has the focus to receive it.
void Dismiss(QWidget* modal)
{
    modal->activateWindow();  // offscreen, a window is not reactivated after a nested box
    QVERIFY(QTest::qWaitForWindowActive(modal));
    QTest::keyClick(modal, Qt::Key_Escape);
}

}  // namespace

class CommandsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void startUp();
    void layout_data();
    void layout();
    void texts();
    void pagesShowTheirImage();
    void pagesLookAsTheBaseStyleDrawsThem_data();
    void pagesLookAsTheBaseStyleDrawsThem();
    void frameCountTyping_data();
    void frameCountTyping();
    void saveAs_data();
    void saveAs();
    void saveDialogsRememberTheirOwnName();
    void replacingAsksFirst_data();
    void replacingAsksFirst();
    void failingSaveShowsTheErrorBox();
    void failedCheckInABoxEndsTheTestAtOnce();
    void failedCheckInABoxOnPurpose();
    void failuresOfNoLayerAreWorded_data();
    void failuresOfNoLayerAreWorded();
    void errorBoxShowsItsWholeTitle_data();
    void errorBoxShowsItsWholeTitle();
    void titlesAreExactlyTheirCaptions();
    void keyboardOpensTheFileMenu_data();
    void keyboardOpensTheFileMenu();
    void newResetsOnlyTheActivePage();
    void drawingSurvivesModalWindowsAndActivation();
    void exitWithoutChangesEndsAtOnce_data();
    void exitWithoutChangesEndsAtOnce();

private:
    std::unique_ptr<QTemporaryDir> folder_;  // a fresh folder for each test
};

void CommandsTest::init()
{
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
}

void CommandsTest::startUp()
{
    const auto window = StartWindow();
    QCOMPARE(window->windowTitle(), kApplicationTitle);
    QCOMPARE(window->ActiveKind(), DocumentKind::PictureMessage);
    for (DocumentKind kind : tamvero::kAllKinds)
        QVERIFY(BlackPixels(window->Document(kind)).isEmpty());
    QCOMPARE(Find<RadioGroup>(*window, "RadioGroup1")->ItemIndex(), 0);
    QCOMPARE(Find<FrameCountBox>(*window, "oboicadrs")->text(), QStringLiteral("19"));
    QCOMPARE(Find<FrameCountBox>(*window, "menucadrs")->text(), QStringLiteral("4"));
    QCOMPARE(Find<FrameCountBox>(*window, "oboicadrs")->FrameCount(), 19);

    // Fixed size, client area 781 x 422 below the menu bar, no maximising.
    QCOMPARE(window->centralWidget()->size(), QSize(781, 422));
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->height(), 422 + window->menuBar()->height());
    QVERIFY(!window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Centred on the screen, at 0 or more.
    const QRect screen = window->screen()->availableGeometry();
    const QPoint offset = window->frameGeometry().center() - screen.center();
    QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
             qPrintable(QStringLiteral("off centre by %1, %2").arg(offset.x()).arg(offset.y())));
    QVERIFY(window->frameGeometry().left() >= 0 && window->frameGeometry().top() >= 0);
}

// The window's controls in client-area coordinates. Controls on a page are
// placed within the page, whose place inside the tab control is the style's.
void CommandsTest::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    const auto window = StartWindow();
    const QPoint page = InClient(*window, Find(*window, "TabSheet1")).topLeft();
    const auto row = [](const char* name, QRect rect) { QTest::newRow(name) << name << rect; };

    row("Image3", {616, 4, 161, 328});
    row("picsmall", {659, 92, 72, 28});
    row("logosmall", {645, 116, 72, 14});
    row("oboismall", {640, 89, 112, 64});
    row("menusmall", {651, 101, 90, 40});
    row("PageControl1", {8, 8, 601, 409});
    row("GroupBox1", QRect(112, 104, 377, 161).translated(page));
    row("pic", QRect(112 + 9, 104 + 13, 360, 140).translated(page));
    row("GroupBox2", QRect(112, 128, 377, 97).translated(page));
    row("Logo", QRect(112 + 9, 128 + 15, 360, 70).translated(page));
    row("GroupBox3", QRect(8, 0, 577, 345).translated(page));
    row("oboi", QRect(8 + 8, 0 + 16, 560, 320).translated(page));
    row("Label2", QRect(16, 355, 101, 13).translated(page));
    row("oboicadrs", QRect(128, 352, 65, 22).translated(page));
    row("GroupBox4", QRect(64, 64, 465, 225).translated(page));
    row("menu", QRect(64 + 8, 64 + 16, 450, 200).translated(page));
    row("Label1", QRect(64, 320, 110, 26).translated(page));
    row("menucadrs", QRect(184, 325, 57, 22).translated(page));
    row("RadioGroup1", {616, 344, 161, 73});
}

void CommandsTest::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    const auto window = StartWindow();
    for (int page = 0; page < 4; ++page)  // pages must be laid out to be measured
        ClickTab(*window, page);
    ClickTab(*window, 0);
    const QWidget* widget = Find(*window, name);
    // A label grows to the right where the platform's font needs more room
    // than Tahoma's own widths (Windows); texts() checks that it then fits.
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        const bool fits =
            label->wordWrap()
                ? label->heightForWidth(geometry.width()) <= label->height()
                : label->fontMetrics().horizontalAdvance(label->text()) <= geometry.width();
        if (!fits)
            geometry.setWidth(label->width());
    }
    QCOMPARE(InClient(*window, widget), geometry);

    // The four pages fill the same area of the tab control.
    auto* pages = Find<QTabWidget>(*window, "PageControl1");
    for (int page = 1; page < 4; ++page)
        QCOMPARE(pages->widget(page)->geometry(), pages->widget(0)->geometry());
    QVERIFY(QRect(QPoint(), pages->size()).contains(pages->widget(0)->geometry()));
}

void CommandsTest::texts()
{
    const auto window = StartWindow();
    auto* pages = Find<QTabWidget>(*window, "PageControl1");
    QStringList captions;
    for (int page = 0; page < pages->count(); ++page)
        captions << pages->tabText(page);
    QCOMPARE(captions, (QStringList{"Открытка", "Логотип", "Обои", "Меню"}));

    auto* colours = Find<RadioGroup>(*window, "RadioGroup1");
    QCOMPARE(colours->title(), QStringLiteral("Цвет"));
    QStringList items;
    for (auto* button : colours->findChildren<QRadioButton*>())
        items << button->text();
    QCOMPARE(items, (QStringList{"Черный", "Белый"}));
    // Two columns: side by side.
    const auto buttons = colours->findChildren<QRadioButton*>();
    QCOMPARE(buttons[0]->y(), buttons[1]->y());

    // The labels' texts fit their boxes; Label1 takes two lines.
    auto* label2 = Find<QLabel>(*window, "Label2");
    QCOMPARE(label2->text(), QStringLiteral("Количество кадров:"));
    QVERIFY(label2->fontMetrics().horizontalAdvance(label2->text()) <= label2->width());
    QVERIFY(label2->geometry().right() < Find(*window, "oboicadrs")->x() - 1);
    auto* label1 = Find<QLabel>(*window, "Label1");
    QCOMPARE(label1->text(), QStringLiteral("Количество кадров в создаваемом меню:"));
    QVERIFY(label1->heightForWidth(label1->width()) <= label1->height());
    QVERIFY(label1->heightForWidth(label1->width()) > label1->fontMetrics().height());
    QVERIFY(label1->geometry().right() < Find(*window, "menucadrs")->x() - 1);

    // The menu: New, Import, Save as, Exit and About without underlined
    // letters, and without shortcut keys but Save as's; the added entries
    // with a letter for Alt and the menu, Open, Save, Undo and Redo with the
    // platform's shortcuts.
    const auto entries = [&](const char* menu) {
        QStringList texts;
        for (QAction* action : Find<QMenu>(*window, menu)->actions()) {
            QString text = action->isSeparator() ? QStringLiteral("-") : action->text();
            for (const QKeySequence& keys : action->shortcuts())
                text += QLatin1Char(' ') + keys.toString();
            texts << text;
        }
        return texts;
    };
    QCOMPARE(entries("File1"),
             (QStringList{"New", "&Open... Ctrl+O", "Import", "Import &picture... Ctrl+I",
                          "&Save Ctrl+S", "Save as Ctrl+Shift+S", "&Export...", "-", "Exit"}));
    QCOMPARE(entries("Edit1"), (QStringList{"&Undo Ctrl+Z", "&Redo Ctrl+Shift+Z Ctrl+Y", "-",
                                            "&Copy Ctrl+C", "&Paste Ctrl+V"}));
    QCOMPARE(entries("Tools1"),
             (QStringList{"&Pencil P", "Free&hand line B", "&Line L", "&Rectangle R",
                          "Filled rect&angle Shift+R", "&Ellipse E", "Fille&d ellipse Shift+E",
                          "&Fill F", "&Text T"}));
    QCOMPARE(entries("Picture1"),
             (QStringList{"&Invert Ctrl+Shift+I", "-", "Flip &horizontally", "Flip &vertically",
                          "-", "Shift &up Ctrl+Up", "Shift &down Ctrl+Down",
                          "Shift &left Ctrl+Left", "Shift &right Ctrl+Right", "-", "&Clear"}));
    QCOMPARE(entries("Help1"), QStringList{"About"});
    QStringList titles;
    for (QAction* action : window->menuBar()->actions())
        titles << action->text();
    QCOMPARE(titles, (QStringList{"File", "&Edit", "&Tools", "&Picture", "Help"}));
}

// Exactly one actual-size image is visible, the active page's; changing the
// page changes no document and not the colour.
void CommandsTest::pagesShowTheirImage()
{
    const auto window = StartWindow();
    Click(Find(*window, "pic"), {7, 12});
    ClickColour(*window, 1);
    const auto before = BlackPixels(window->Document(DocumentKind::PictureMessage));
    for (int page : {1, 2, 3, 0, 2}) {
        ClickTab(*window, page);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(Find(*window, kActualSizeViews[i])->isVisible(), i == page);
    }
    QCOMPARE(BlackPixels(window->Document(DocumentKind::PictureMessage)), before);
    QCOMPARE(Find<RadioGroup>(*window, "RadioGroup1")->ItemIndex(), 1);
}

void CommandsTest::pagesLookAsTheBaseStyleDrawsThem_data()
{
    QTest::addColumn<int>("page");
    for (int page = 0; page < 4; ++page)
        QTest::newRow(qPrintable(kZoomedViews[page])) << page;
}

// The application's style draws the frames around the views (an opaque view
// cuts a hole in their clip) and the handset around the actual-size image a
// piece at a time: the window's pixels are still those of the platform's
// style alone, and the handset shows the picture wherever it is not covered.
void CommandsTest::pagesLookAsTheBaseStyleDrawsThem()
{
    QFETCH(int, page);
    const auto window = StartWindow();
    ClickTab(*window, page);
    QWidget* client = window->centralWidget();
    const QImage shown = Rendering(client);

    auto* own = qobject_cast<QProxyStyle*>(QApplication::style());
    QVERIFY(own != nullptr);
    std::unique_ptr<QStyle> base(QStyleFactory::create(own->baseStyle()->name()));
    QVERIFY(base != nullptr);
    for (QWidget* widget : client->findChildren<QWidget*>())
        widget->setStyle(base.get());
    client->setStyle(base.get());
    client->update();
    const QImage reference = Rendering(client);
    QCOMPARE(shown.size(), reference.size());
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != reference.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("differs at %1, %2").arg(x).arg(y)));

    auto* handset = Find<PictureView>(*window, "Image3");
    const QImage picture = handset->picture().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = Rendering(handset);
    const QRect covered =
        Find(*window, kActualSizeViews[page])->geometry().translated(-handset->pos());
    const QRect compared = drawn.rect() & picture.rect();
    QCOMPARE(compared.size(), QSize(160, 328));  // the picture cut at the bottom
    for (int y = compared.top(); y <= compared.bottom(); ++y)
        for (int x = compared.left(); x <= compared.right(); ++x)
            if (!covered.contains(x, y) && drawn.pixel(x, y) != picture.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("handset differs at %1, %2").arg(x).arg(y)));
}

// Any integer may be typed; the box reads as the nearer limit at once and
// shows it once the focus leaves.
void CommandsTest::frameCountTyping_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownWhileTyping");
    QTest::addColumn<int>("frameCount");
    QTest::newRow("300") << "oboicadrs"
                         << "300"
                         << "300" << 255;
    QTest::newRow("-3") << "menucadrs"
                        << "-3"
                        << "-3" << 0;
    QTest::newRow("emptied") << "oboicadrs"
                             << ""
                             << "" << 0;
    QTest::newRow("in range") << "menucadrs"
                              << "12"
                              << "12" << 12;
    QTest::newRow("plus sign") << "oboicadrs"
                               << "+7"
                               << "+7" << 7;
    QTest::newRow("letters are refused") << "oboicadrs"
                                         << "4a2"
                                         << "42" << 42;
    QTest::newRow("more digits than a long") << "menucadrs"
                                             << "123456789012345678901234"
                                             << "123456789012345678901234" << 255;
}

void CommandsTest::frameCountTyping()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shownWhileTyping);
    QFETCH(int, frameCount);
    const auto window = StartWindow();
    ClickTab(*window, box == "oboicadrs" ? 2 : 3);
    auto* spin = Find<FrameCountBox>(*window, box);
    TypeInto(spin, typed);
    QCOMPARE(spin->text(), shownWhileTyping);
    QCOMPARE(spin->FrameCount(), frameCount);

    QTest::keyClick(spin, Qt::Key_Tab);  // the focus leaves the box
    QVERIFY(!spin->hasFocus());
    QCOMPARE(spin->text(), QString::number(frameCount));
    QCOMPARE(spin->value(), frameCount);
}

void CommandsTest::saveAs_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("typed");  // into the page's frame-count box; null: untouched
    QTest::addColumn<int>("frameCount");
    QTest::newRow("picture message") << 0 << QString() << 0;
    QTest::newRow("operator logo") << 1 << QString() << 0;
    QTest::newRow("screen, 19 at start") << 2 << QString() << 19;
    QTest::newRow("screen, 7") << 2 << "7" << 7;
    QTest::newRow("screen, 300 still being typed") << 2 << "300" << 255;
    QTest::newRow("menu, 4 at start") << 3 << QString() << 4;
    QTest::newRow("menu, -3 still being typed") << 3 << "-3" << 0;
    QTest::newRow("menu, emptied") << 3 << "" << 0;
}

// Save as writes the active page's document through that page's dialog.
void CommandsTest::saveAs()
{
    QFETCH(int, page);
    QFETCH(QString, typed);
    QFETCH(int, frameCount);
    const auto kind = static_cast<DocumentKind>(page);
    const auto window = StartWindow();
    ClickTab(*window, page);
    auto* view = Find(*window, kZoomedViews[page]);
    Click(view, {7, 12});
    Click(view, {view->width() - 1, view->height() - 1});
    const QPoint last(view->width() / 5 - 1, view->height() / 5 - 1);
    if (!typed.isNull())
        TypeInto(Find<FrameCountBox>(*window, page == 2 ? "oboicadrs" : "menucadrs"), typed);

    const QString path = folder_->filePath(QStringLiteral("saved-%1").arg(QTest::currentDataTag()));
    bool seen = false;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        seen = true;
        QCOMPARE(dialog->objectName(), kSaveDialogs[page]);
        QCOMPARE(dialog->nameFilters(), QStringList{kSaveFilters[page]});
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    });
    ChooseMenu(*window, "File1", "Saveas1");
    QVERIFY(seen);

    const QByteArray bytes = ReadAll(path);
    QCOMPARE(static_cast<std::size_t>(bytes.size()), tamvero::LayoutOf(kind).fileBytes);
    QCOMPARE(bytes, ExpectedFile(kind, {{1, 2}, last}, frameCount));
    if (kind == DocumentKind::Screen || kind == DocumentKind::Menu)
        QCOMPARE(static_cast<unsigned char>(bytes[tamvero::kFrameCountOffset]), frameCount);
    // Saving changes no pixel.
    QCOMPARE(BlackPixels(window->Document(kind)), (QList<QPoint>{{1, 2}, last}));
}

// Each page's dialog offers the name last chosen in it; a dismissed dialog
// writes nothing and keeps its name.
void CommandsTest::saveDialogsRememberTheirOwnName()
{
    const auto window = StartWindow();
    ClickTab(*window, 1);
    Click(Find(*window, "Logo"), {7, 12});
    const QString logoPath = folder_->filePath(QStringLiteral("logo"));
    SaveAs(*window, logoPath);
    const QByteArray saved = ReadAll(logoPath);
    QCOMPARE(saved, ExpectedFile(DocumentKind::OperatorLogo, {{1, 2}}, 0));

    Click(Find(*window, "Logo"), {50, 50});  // a change that a dismissal must not write
    for (int round = 0; round < 2; ++round) {
        bool seen = false;
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            seen = true;
            QCOMPARE(dialog->objectName(), QStringLiteral("SaveDialog2"));
            QCOMPARE(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), QStringLiteral("logo"));
            QCOMPARE(dialog->selectedFiles().value(0), logoPath);
            Dismiss(dialog);
        });
        ChooseMenu(*window, "File1", "Saveas1");
        QVERIFY(seen);
        QCOMPARE(ReadAll(logoPath), saved);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);  // and no error box
    }

    // Another page's dialog holds no name.
    ClickTab(*window, 0);
    bool seen = false;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        seen = true;
        QCOMPARE(dialog->objectName(), QStringLiteral("SaveDialog1"));
        QCOMPARE(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), QString());
        Dismiss(dialog);
    });
    ChooseMenu(*window, "File1", "Saveas1");
    QVERIFY(seen);
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files), QStringList{"logo"});
}

void CommandsTest::replacingAsksFirst_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void CommandsTest::replacingAsksFirst()
{
    QFETCH(bool, replace);
    const auto window = StartWindow();
    Click(Find(*window, "pic"), {7, 12});
    const QString path = folder_->filePath(QStringLiteral("existing-%1").arg(replace));
    const QByteArray old("old contents");
    WriteAll(path, old);

    bool asked = false;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        WhenModal<QMessageBox>([&](QMessageBox* question) {
            asked = true;
            if (replace) {
                question->button(QMessageBox::Yes)->click();
            } else {
                WhenModal<QFileDialog>([](QFileDialog* stillOpen) { Dismiss(stillOpen); });
                question->button(QMessageBox::No)->click();
            }
        });
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    });
    ChooseMenu(*window, "File1", "Saveas1");
    QVERIFY(asked);
    QCOMPARE(ReadAll(path),
             replace ? ExpectedFile(DocumentKind::PictureMessage, {{1, 2}}, 0) : old);
}

// A failure ends the command and shows its text in the one error box; the
// window goes on.
void CommandsTest::failingSaveShowsTheErrorBox()
{
    const auto window = StartWindow();
    ClickTab(*window, 2);
    const QString path = folder_->filePath(QStringLiteral("no-such-folder/screen"));
    bool shown = false;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            shown = true;
            QCOMPARE(box->windowTitle(), QStringLiteral("Tamvero for LG B1300"));
            // The dialog may give the folder by another of its names, and on
            // Windows it begins with a drive.
            const QString text = box->text();
            const QString prefix = QStringLiteral("The folder of ");
            const QString suffix = QStringLiteral(" does not exist.");
            const QString named =
                text.mid(prefix.size(), text.size() - prefix.size() - suffix.size());
            QVERIFY2(text.startsWith(prefix) && text.endsWith(suffix) &&
                         QDir::isAbsolutePath(named) &&
                         named.endsWith(QDir::toNativeSeparators("/no-such-folder/screen")),
                     qPrintable(text));
            QCOMPARE(box->icon(), QMessageBox::Critical);
            QCOMPARE(box->standardButtons(), QMessageBox::Ok);
            box->button(QMessageBox::Ok)->click();
        });
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    });
    ChooseMenu(*window, "File1", "Saveas1");
    QVERIFY(shown);
    QVERIFY(!QFile::exists(path));

    window->activateWindow();
    Click(Find(*window, "oboi"), {7, 12});
    QCOMPARE(BlackPixels(window->Document(DocumentKind::Screen)), (QList<QPoint>{{1, 2}}));
}

void CommandsTest::failuresOfNoLayerAreWorded_data()
{
    QTest::addColumn<int>("thrown");
    QTest::addColumn<QString>("shown");
    QTest::newRow("out of memory") << 0 << "Not enough memory to save the file.";
    QTest::newRow("a logic error") << 1 << "Tamvero met an internal error while saving the file.";
    QTest::newRow("no std::exception")
        << 2 << "Tamvero met an internal error while saving the file.";
    QTest::newRow("a layer's error") << 3 << "Stream read error.";
}

// What a command throws reaches the user in words: a layer's Error as it
// words itself, anything else by what the command was doing, never the
// library's text ("std::bad_alloc").
void CommandsTest::failuresOfNoLayerAreWorded()
{
    QFETCH(int, thrown);
    QFETCH(QString, shown);
    const auto window = StartWindow();
    QString text;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        QCOMPARE(box->icon(), QMessageBox::Critical);
        box->button(QMessageBox::Ok)->click();
    });
    const bool ended = RunCommand(window.get(), tamvero::Task::Save, [thrown] {
        switch (thrown) {
        case 0: throw std::bad_alloc();
        case 1: throw std::out_of_range("vector::_M_range_check: __n (which is 7) >= this->size()");
        case 2: throw 42;
        default: throw tamvero::Error(tamvero::Fault::StreamReadError);
        }
    });
    QVERIFY(!ended);
    QCOMPARE(text, shown);
    QVERIFY(RunCommand(window.get(), tamvero::Task::Save, [] {}));
}

void CommandsTest::errorBoxShowsItsWholeTitle_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("short") << "Disk full";
    QTest::newRow("long") << "Cannot open file " + QString(120, 'x') + ".bmp";
}

// Title bars draw the caption in a bold face, beside an icon and buttons:
// the box leaves room for that, and still for a message wider than that.
void CommandsTest::errorBoxShowsItsWholeTitle()
{
    QFETCH(QString, message);
    const auto window = StartWindow();
    int width = 0;
    int textWidth = 0;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        width = box->width();
        textWidth = box->findChild<QLabel*>("qt_msgbox_label")->width();
        box->button(QMessageBox::Ok)->click();
    });
    ShowErrorBox(window.get(), message);

    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int bareTitle = metrics.horizontalAdvance(kApplicationTitle);
    QVERIFY2(CaptionWidth(kApplicationTitle) >= bareTitle + 4 * metrics.height(),
             "no room for the icon and three buttons");
    QVERIFY2(width >= CaptionWidth(kApplicationTitle), qPrintable(QString::number(width)));
    const int shownText = QFontMetrics(QApplication::font()).horizontalAdvance(message + '.');
    if (shownText < 400)  // longer texts wrap
        QVERIFY(textWidth >= shownText);
}

// The title bar shows each window's caption alone: Qt's X11 and Wayland
// windows append the application's display name to any title other than it,
// unless no display name was ever set.
void CommandsTest::titlesAreExactlyTheirCaptions()
{
    const auto window = StartWindow();
    TForm2 about(window.get());
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ConvertPictureDialog panel(PictureLoader::FromImage(picture, 72, 14), 72, 14, window.get());
    TextDialog text(QString(), QApplication::font(), window.get());
    const std::pair<QWidget*, QString> windows[] = {
        {window.get(), QStringLiteral("Tamvero for LG B1300")},
        {&about, QStringLiteral("About . . .")},
        {&panel, QStringLiteral("Convert picture")},
        {&text, QStringLiteral("Text")},
    };
    // The separator the X11 platform puts between the title and the name.
    const QString separator = QString::fromUtf8(" \u2014 ");
    for (const auto& [widget, caption] : windows) {
        QCOMPARE(widget->windowTitle(), caption);
        QCOMPARE(PlatformTitle::formatWindowTitle(widget->windowTitle(), separator), caption);
    }
}

void CommandsTest::keyboardOpensTheFileMenu_data()
{
    QTest::addColumn<bool>("f10");
    QTest::newRow("F10") << true;
    QTest::newRow("Alt alone, then Down") << false;
}

// Through the window system, as a keyboard sends them, wherever the focus
// is; the menu then works from the keyboard: New, Enter.
void CommandsTest::keyboardOpensTheFileMenu()
{
    QFETCH(bool, f10);
    const auto window = StartWindow();
    Click(Find(*window, "pic"), {7, 12});
    Find(*window, "RadioGroup1")->findChild<QRadioButton*>()->setFocus();
    QWindow* handle = window->windowHandle();
    if (f10) {
        QTest::keyClick(handle, Qt::Key_F10);
    } else {
        QTest::keyPress(handle, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(handle, Qt::Key_Alt);
        QTest::keyClick(handle, Qt::Key_Down);
    }
    auto* file = Find<QMenu>(*window, "File1");
    QTRY_VERIFY(file->isVisible());
    // Opened from the menu bar, the menu has its first entry chosen already.
    if (file->activeAction() == nullptr)
        QTest::keyClick(file->windowHandle(), Qt::Key_Down);
    QCOMPARE(file->activeAction()->objectName(), QStringLiteral("New1"));
    QTest::keyClick(file->windowHandle(), Qt::Key_Return);
    QTRY_VERIFY(!file->isVisible());
    QCOMPARE(BlackPixels(window->Document(DocumentKind::PictureMessage)), QList<QPoint>());
}

// New blanks the active page's document only; the frame counts and the
// colour stay.
void CommandsTest::newResetsOnlyTheActivePage()
{
    const auto window = StartWindow();
    for (int page = 0; page < 4; ++page) {
        ClickTab(*window, page);
        Click(Find(*window, kZoomedViews[page]), {7, 12});
    }
    auto* oboicadrs = Find<FrameCountBox>(*window, "oboicadrs");
    ClickTab(*window, 2);
    TypeInto(oboicadrs, "7");
    QTest::keyClick(oboicadrs, Qt::Key_Tab);
    ClickColour(*window, 1);

    ChooseMenu(*window, "File1", "New1");

    QCOMPARE(QApplication::activeModalWidget(), nullptr);  // nothing is asked
    for (DocumentKind kind : tamvero::kAllKinds) {
        const QList<QPoint> expected =
            kind == DocumentKind::Screen ? QList<QPoint>{} : QList<QPoint>{{1, 2}};
        QCOMPARE(BlackPixels(window->Document(kind)), expected);
    }
    QCOMPARE(Rendering(Find(*window, "oboi")),
             ExpectedRendering(window->Document(DocumentKind::Screen), tamvero::kZoom));
    QCOMPARE(Rendering(Find(*window, "oboismall")),
             ExpectedRendering(window->Document(DocumentKind::Screen), 1));
    QCOMPARE(oboicadrs->value(), 7);
    QCOMPARE(Find<RadioGroup>(*window, "RadioGroup1")->ItemIndex(), 1);
}

// Activation never resets the documents: the About box, another window and
// minimising leave the drawing as it was.
void CommandsTest::drawingSurvivesModalWindowsAndActivation()
{
    const auto window = StartWindow();
    TForm2 about(window.get());
    window->SetAboutBox(&about);
    Click(Find(*window, "pic"), {7, 12});

    bool aboutShown = false;
    WhenModal<TForm2>([&](TForm2* box) {
        aboutShown = true;
        box->reject();
    });
    ChooseMenu(*window, "Help1", "About1");
    QVERIFY(aboutShown);

    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    window->showMinimized();
    window->showNormal();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    QCOMPARE(BlackPixels(window->Document(DocumentKind::PictureMessage)), (QList<QPoint>{{1, 2}}));
}

void CommandsTest::exitWithoutChangesEndsAtOnce_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("File, Exit") << true;
    QTest::newRow("title bar") << false;
}

// No question and nothing written when nothing is unsaved; drawing that was
// not saved is asked about (SavingTest).
void CommandsTest::exitWithoutChangesEndsAtOnce()
{
    QFETCH(bool, fromMenu);
    const auto window = StartWindow();
    Click(Find(*window, "pic"), {7, 12});
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    if (fromMenu)
        ChooseMenu(*window, "File1", "Exit1");
    else
        window->windowHandle()->close();  // what the window manager's close asks
    QVERIFY(!window->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(QApplication::quitOnLastWindowClosed());  // so the event loop ends with it
    QVERIFY(QDir(folder_->path()).entryList(QDir::Files).isEmpty());
}

// Run by failedCheckInABoxEndsTheTestAtOnce only, in a process of its own:
// a check in the error box's handler fails before the box is dismissed. In
// an ordinary run it has nothing to do (a skip would count as a test lost).
void CommandsTest::failedCheckInABoxOnPurpose()
{
    if (qEnvironmentVariableIsEmpty("TAMVERO_FAIL_ON_PURPOSE"))
        return;
    const auto window = StartWindow();
    WhenModal<QMessageBox>(
        [&](QMessageBox* box) { QCOMPARE(box->text(), QStringLiteral("never")); });
    ShowErrorBox(window.get(), QStringLiteral("Disk full."));
    // A second box after the failure is closed as well.
    ShowErrorBox(window.get(), QStringLiteral("Disk full."));
}

// A failed check inside a modal window's handler closes the window and
// fails the test at once, instead of leaving the test in the modal loop
// until the run's time limit ends it.
void CommandsTest::failedCheckInABoxEndsTheTestAtOnce()
{
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAMVERO_FAIL_ON_PURPOSE"), QStringLiteral("1"));
    run.setProcessEnvironment(environment);
    // The report goes through a file: under wine, QtTest's standard output
    // does not reach a pipe.
    const QString log = folder_->filePath(QStringLiteral("log.txt"));
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("-o"), log + QStringLiteral(",txt"),
               QStringLiteral("failedCheckInABoxOnPurpose")});
    const bool ended = run.waitForFinished(20000);  // within the window tests' time limit
    if (!ended)
        run.kill();
    QVERIFY2(ended, "the failed check left the test waiting in the box");
    QFile report(log);
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QByteArray output = report.readAll();
    QVERIFY2(output.contains("FAIL!  : CommandsTest::failedCheckInABoxOnPurpose()"),
             output.constData());
    QCOMPARE(run.exitCode(), 1);
}

QTEST_MAIN(CommandsTest)
#include "CommandsTest.moc"
