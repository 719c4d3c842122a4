// The keyboard through the real window: where the focus goes, which keys a
// frame-count box keeps and which reach the window's shortcuts, and the
// menus' Alt+letter keys. Keys go in through the window system (the QWindow),
// so that the shortcut map and the focus widget decide, as for a user.

#include "ConvertPictureDialog.h"
#include "PictureLoader.h"
#include "FrameCountBox.h"
#include "TextDialog.h"
#include "Unit2.h"
#include "WindowDriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QWindow>
#include <QtTest>

using tamvero::DocumentKind;
using namespace windowtest;

namespace {

QPoint At(QPoint cell) { return cell * tamvero::kZoom + QPoint(2, 2); }

void Key(TForm1& window, int key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(window.windowHandle(), static_cast<Qt::Key>(key), modifiers);
}

bool Chosen(TForm1& window, const QString& tool)
{
    return Find<QAction>(window, tool)->isChecked();
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void boxFocusDoesNotOutliveItsPage_data() { PageRows({2, 3}); }
    void boxFocusDoesNotOutliveItsPage();
    void boxPassesTheWindowsShortcuts_data();
    void boxPassesTheWindowsShortcuts();
    void boxKeepsTheKeysOfANumber();
    void boxKeepsTheKeysOfAField_data();
    void boxKeepsTheKeysOfAField();
    void menusOpenWithAltAndALetter();
    void originalCaptionsKeepTheirText();
    void dialogControlsHaveLetters();
};

// A box that had the focus once: its page shown again and drawn on, the
// keys reach the drawing, and a stray Up leaves the frame count alone.
void KeyboardTest::boxFocusDoesNotOutliveItsPage()
{
    QFETCH(int, page);
    const auto window = StartWindow();
    const DocumentKind kind = Kind(page);
    auto* box = Find<FrameCountBox>(*window, page == 2 ? "oboicadrs" : "menucadrs");
    const int frameCount = box->FrameCount();
    QWidget* view = Find(*window, kZoomedViews[page]);

    ClickTab(*window, page);
    Click(box, box->rect().center());
    QTRY_COMPARE(QApplication::focusWidget(), box);
    ClickTab(*window, 0);
    ClickTab(*window, page);
    QTRY_COMPARE(QApplication::focusWidget(), view);

    Click(view, At({3, 4}));
    QCOMPARE(BlackPixels(window->Document(kind)), QList<QPoint>{QPoint(3, 4)});
    Key(*window, Qt::Key_Up);
    Key(*window, Qt::Key_Down);
    Key(*window, Qt::Key_Down);
    QCOMPARE(box->FrameCount(), frameCount);
    Key(*window, Qt::Key_Right, Qt::ControlModifier);  // Shift right
    QCOMPARE(BlackPixels(window->Document(kind)), QList<QPoint>{QPoint(4, 4)});
    Key(*window, Qt::Key_Z, Qt::ControlModifier);
    Key(*window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(BlackPixels(window->Document(kind)), QList<QPoint>());
    Key(*window, Qt::Key_L);
    QVERIFY(Chosen(*window, "Line1"));
    CompareViews(*window, page);
}

void KeyboardTest::boxPassesTheWindowsShortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("tool");         // the tool chosen after the key, if any
    QTest::addColumn<QList<QPoint>>("black");  // the page after the key
    const QList<QPoint> painted{QPoint(5, 5)};
    QList<QPoint> inverted;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 112; ++x)
            if (QPoint(x, y) != painted.front())
                inverted << QPoint(x, y);
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl+Left shifts")
        << int(Qt::Key_Left) << ctrl << QString() << QList<QPoint>{QPoint(4, 5)};
    QTest::newRow("Ctrl+Up shifts")
        << int(Qt::Key_Up) << ctrl << QString() << QList<QPoint>{QPoint(5, 4)};
    QTest::newRow("Ctrl+Shift+I inverts")
        << int(Qt::Key_I) << int(ctrl | Qt::ShiftModifier) << QString() << inverted;
    QTest::newRow("F10 opens the File menu")
        << int(Qt::Key_F10) << 0 << QStringLiteral("MenuKey") << painted;
}

// With the focus in the box, the shortcuts a text field has no use for
// reach the window: the Picture menu's, the menu key.
void KeyboardTest::boxPassesTheWindowsShortcuts()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, tool);
    QFETCH(QList<QPoint>, black);
    const auto window = StartWindow();
    ClickTab(*window, 2);
    Click(Find(*window, "oboi"), At({5, 5}));
    auto* box = Find<FrameCountBox>(*window, "oboicadrs");
    Click(box, box->rect().center());
    QTRY_COMPARE(QApplication::focusWidget(), box);
    const QString text = box->text();

    Key(*window, key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(box->text(), text);
    QCOMPARE(BlackPixels(window->Document(DocumentKind::Screen)), black);
    if (tool == "MenuKey")
        QTRY_VERIFY(Find<QMenu>(*window, "File1")->isVisible());
    else if (!tool.isEmpty())
        QVERIFY(Chosen(*window, tool));
}

void KeyboardTest::boxKeepsTheKeysOfAField_data()
{
    QTest::addColumn<QStringList>("keys");  // after "7" typed over the box's 19
    QTest::addColumn<QString>("text");
    QTest::newRow("Ctrl+Z takes back the 7") << QStringList{"Ctrl+Z"} << "";
    QTest::newRow("Ctrl+Z three times, the whole typing")
        << QStringList{"Ctrl+Z", "Ctrl+Z", "Ctrl+Z"} << "19";
    QTest::newRow("Ctrl+Y redoes it") << QStringList{"Ctrl+Z", "Ctrl+Y"} << "7";
    QTest::newRow("Ctrl+Shift+Z redoes it") << QStringList{"Ctrl+Z", "Ctrl+Shift+Z"} << "7";
    QTest::newRow("Ctrl+Z past the typing")
        << QStringList{"Ctrl+Z", "Ctrl+Z", "Ctrl+Z", "Ctrl+Z", "Ctrl+Z"} << "19";
    QTest::newRow("tool letters type nothing") << QStringList{"B", "L", "Shift+E", "T"} << "7";
}

// The box keeps the keys of a text field: its undo and redo take back the
// typing, never the page's drawing, and a tool letter neither types nor
// chooses a tool.
void KeyboardTest::boxKeepsTheKeysOfAField()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, text);
    const auto window = StartWindow();
    ClickTab(*window, 2);
    Click(Find(*window, "oboi"), At({5, 5}));
    auto* box = Find<FrameCountBox>(*window, "oboicadrs");
    Click(box, box->rect().center());
    QTRY_COMPARE(QApplication::focusWidget(), box);
    Key(*window, Qt::Key_End);
    Key(*window, Qt::Key_Backspace);
    Key(*window, Qt::Key_Backspace);
    Key(*window, Qt::Key_7);
    QCOMPARE(box->text(), QStringLiteral("7"));

    for (const QString& key : keys)
        QTest::keySequence(window->windowHandle(), QKeySequence(key));
    QCOMPARE(box->text(), text);
    QCOMPARE(BlackPixels(window->Document(DocumentKind::Screen)), QList<QPoint>{QPoint(5, 5)});
    QCOMPARE(Offered(*window, "Undo1"), QStringLiteral("Undo Paint"));
    QVERIFY(Chosen(*window, "Pencil1"));
    QCOMPARE(QApplication::focusWidget(), box);
}

// The box still edits its number: digits, Backspace, Up and Down.
void KeyboardTest::boxKeepsTheKeysOfANumber()
{
    const auto window = StartWindow();
    ClickTab(*window, 3);
    auto* box = Find<FrameCountBox>(*window, "menucadrs");
    Click(box, box->rect().center());
    QTRY_COMPARE(QApplication::focusWidget(), box);
    Key(*window, Qt::Key_End);
    for (int key : {Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_1, Qt::Key_7})
        Key(*window, key);
    QCOMPARE(box->text(), QStringLiteral("17"));
    Key(*window, Qt::Key_Up);
    Key(*window, Qt::Key_Up);
    Key(*window, Qt::Key_Down);
    QCOMPARE(box->FrameCount(), 18);
    QVERIFY(Chosen(*window, "Pencil1"));
}

// Every menu of the bar opens with Alt and a letter of its own, and within
// the added menus each entry with a letter has one no sibling shares.
void KeyboardTest::menusOpenWithAltAndALetter()
{
    const auto window = StartWindow();
    const struct {
        const char* menu;
        int key;
    } menus[] = {{"File1", Qt::Key_F},
                 {"Edit1", Qt::Key_E},
                 {"Tools1", Qt::Key_T},
                 {"Picture1", Qt::Key_P},
                 {"Help1", Qt::Key_H}};
    for (const auto& entry : menus) {
        auto* menu = Find<QMenu>(*window, QLatin1String(entry.menu));
        Key(*window, entry.key, Qt::AltModifier);
        QTRY_VERIFY2(menu->isVisible(), entry.menu);
        Key(*window, Qt::Key_Escape);  // closes the menu
        QTRY_VERIFY(!menu->isVisible());
        Key(*window, Qt::Key_Escape);  // leaves the bar
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    }

    for (const char* name : {"Edit1", "Tools1", "Picture1"}) {
        QSet<QString> letters;
        for (QAction* action : Find<QMenu>(*window, QLatin1String(name))->actions()) {
            if (action->isSeparator())
                continue;
            const QString mnemonic = QKeySequence::mnemonic(action->text()).toString();
            QVERIFY2(!mnemonic.isEmpty(), qPrintable(action->text()));
            QVERIFY2(!letters.contains(mnemonic), qPrintable(action->text()));
            letters.insert(mnemonic);
        }
    }
}

// The original entries and menus keep their plain captions, letter for
// letter, and so their width in the bar and the menu.
void KeyboardTest::originalCaptionsKeepTheirText()
{
    const auto window = StartWindow();
    const struct {
        const char* name;
        const char* caption;
    } originals[] = {{"New1", "New"},
                     {"Open1", "Import"},
                     {"Saveas1", "Save as"},
                     {"Exit1", "Exit"},
                     {"About1", "About"}};
    for (const auto& original : originals)
        QCOMPARE(Find<QAction>(*window, QLatin1String(original.name))->text(),
                 QLatin1String(original.caption));
    QCOMPARE(Find<QMenu>(*window, "File1")->title(), QStringLiteral("File"));
    QCOMPARE(Find<QMenu>(*window, "Help1")->title(), QStringLiteral("Help"));

    // Alt+letter opens a menu, and an entry's letter runs it.
    Key(*window, Qt::Key_E, Qt::AltModifier);
    auto* edit = Find<QMenu>(*window, "Edit1");
    QTRY_VERIFY(edit->isVisible());
    QSignalSpy copied(Find<QAction>(*window, "Copy1"), &QAction::triggered);
    Key(*window, Qt::Key_C);
    QCOMPARE(copied.count(), 1);
    QTRY_VERIFY(!edit->isVisible());

    // Alt+H opens Help with its first entry chosen, as a letter would: Enter
    // shows the About box.
    bool about = false;
    WhenModal<TForm2>([&](TForm2* box) {
        about = true;
        box->reject();
    });
    Key(*window, Qt::Key_H, Qt::AltModifier);
    QTRY_VERIFY(Find<QMenu>(*window, "Help1")->isVisible());
    Key(*window, Qt::Key_Return);
    QTRY_VERIFY(about);
}

// In the Text box and the Convert picture panel every caption of a control
// has a letter no other caption or button there shares, and Alt with that
// letter puts the focus on its control.
void KeyboardTest::dialogControlsHaveLetters()
{
    const auto window = StartWindow();
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    TextDialog text(QStringLiteral("Hi"), QApplication::font(), window.get());
    ConvertPictureDialog panel(PictureLoader::FromImage(picture, 112, 64), 112, 64, window.get());
    for (QDialog* dialog : {static_cast<QDialog*>(&text), static_cast<QDialog*>(&panel)}) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // The panel puts the focus on its small page when its first picture
        // arrives: after that, not in the middle of the letters.
        if (dialog == &panel)
            QVERIFY(QTest::qWaitFor([&] { return panel.HasPicture(); }, 10000));
        QSet<QString> letters;
        const auto claim = [&](const QString& caption) {
            const QString letter = QKeySequence::mnemonic(caption).toString();
            QVERIFY2(!letters.contains(letter), qPrintable(caption));
            letters.insert(letter);
        };
        // The buttons' letters, where the platform gives them one.
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (!QKeySequence::mnemonic(button->text()).isEmpty())
                claim(button->text());
        int captions = 0;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->buddy() == nullptr)
                continue;
            ++captions;
            QVERIFY2(!QKeySequence::mnemonic(label->text()).isEmpty(), qPrintable(label->text()));
            claim(label->text());
            if (!label->isVisible() || !label->buddy()->isEnabled())
                continue;  // a control the chosen method does not use
            const QKeySequence letter = QKeySequence::mnemonic(label->text());
            QTest::keyClick(dialog->windowHandle(), static_cast<Qt::Key>(letter[0].key()),
                            Qt::AltModifier);
            QTRY_COMPARE(QApplication::focusWidget(), label->buddy());
        }
        QVERIFY(captions >= 3);
        dialog->reject();
    }
}

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
