// The About box: texts, window, label places, keys and where it reopens, and
// the licences it links to. Keys are real key events sent while exec() runs
// its modal loop.

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>

#include "Application.h"
#include "LicencesDialog.h"
#include "Unit2.h"

namespace {

// Runs `whileOpen` inside the box's modal loop, then makes sure the loop ends
// (a key that fails to close the box must not hang the test). Returns exec()'s
// result.
int ExecWith(TForm2& box, const std::function<void(TForm2&)>& whileOpen)
{
    QTimer::singleShot(0, &box, [&box, whileOpen] {
        QCOMPARE(QApplication::activeModalWidget(), &box);
        whileOpen(box);
    });
    QTimer::singleShot(2000, &box, [&box] {
        if (box.isVisible())
            box.done(-1);
    });
    return box.exec();
}

}  // namespace

class AboutTest : public QObject {
    Q_OBJECT
private slots:
    // As the program does before its first window: the window font above all.
    void initTestCase() { SetUpApplication(); }
    void texts();
    void window();
    void labels();
    void keys_data();
    void keys();
    void closeButton_data();
    void closeButton();
    void position();
    void licencesLink();
    void licencesDialog();
};

void AboutTest::texts()
{
    TForm2 box;
    QCOMPARE(box.Label1->text(), QStringLiteral("Tamvero for LG B1300"));
    QCOMPARE(box.Label2->text(), QStringLiteral("Version 1.01"));
    QVERIFY(!box.Label3->text().trimmed().isEmpty());

    const QString disclaimer = box.Label4->text();
    const QStringList lines = disclaimer.split(QStringLiteral("\r\n"));
    const QStringList expected{
        QStringLiteral("Программа распространяется как есть. "),
        QStringLiteral("Автор не несет ответственности за возможный ущерб, "),
        QStringLiteral("причиненный использованием этой программы. "),
        QStringLiteral("Все действия (в т.ч. и со своим мобильником) "),
        QStringLiteral("Вы выполняете на свой страх и риск."),
        QStringLiteral("Обо всех глюках программы можете сообщать"),
        QStringLiteral("мне по электронной почте."),
    };
    QCOMPARE(lines, expected);
    // Every break is CR LF: no lone CR or LF is left once those are gone.
    QString rest = disclaimer;
    rest.remove(QStringLiteral("\r\n"));
    QVERIFY(!rest.contains(QLatin1Char('\r')) && !rest.contains(QLatin1Char('\n')));

    // Shown as seven lines, not wrapped and not run together.
    // Lines follow each other at the line spacing, which is less than a
    // line's height where the font's leading is negative (Tahoma's, read by
    // FreeType).
    const QFontMetrics metrics(box.Label4->font());
    const int sevenLines = 6 * metrics.lineSpacing() + metrics.height();
    QVERIFY(box.Label4->sizeHint().height() >= sevenLines);
    QVERIFY(box.Label4->sizeHint().height() < sevenLines + metrics.lineSpacing());
    QVERIFY(!box.Label4->wordWrap());
}

void AboutTest::window()
{
    TForm2 box;
    QCOMPARE(box.windowTitle(), QStringLiteral("About . . ."));
    QCOMPARE(box.size(), QSize(382, 263));
    QCOMPARE(box.minimumSize(), QSize(382, 263));
    QCOMPARE(box.maximumSize(), QSize(382, 263));
    const Qt::WindowFlags flags = box.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                       Qt::WindowContextHelpButtonHint)));
    QCOMPARE(box.windowType(), Qt::Dialog);
    // Nothing in it takes the focus, so every key reaches the box itself.
    for (QWidget* child : box.findChildren<QWidget*>())
        QCOMPARE(child->focusPolicy(), Qt::NoFocus);
}

void AboutTest::labels()
{
    TForm2 box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    struct Expected {
        QLabel* label;
        const char* name;
        QPoint pos;
        int pointSize;
        bool bold;
        bool navy;
    };
    const QFont base = QApplication::font();
    for (const Expected& e : {Expected{box.Label1, "Label1", {40, 24}, 14, true, true},
                              Expected{box.Label2, "Label2", {144, 48}, 12, false, true},
                              Expected{box.Label3, "Label3", {52, 80}, 12, false, true},
                              Expected{box.Label4, "Label4", {32, 124}, 8, false, false}}) {
        QCOMPARE(e.label->objectName(), QString::fromLatin1(e.name));
        QCOMPARE(e.label->parentWidget(), &box);
        QCOMPARE(e.label->pos(), e.pos);
        // Sized to its text and wholly inside the box.
        QCOMPARE(e.label->size(), e.label->sizeHint());
        QVERIFY2(box.rect().contains(e.label->geometry()), e.name);
        QCOMPARE(e.label->font().family(), base.family());
        QCOMPARE(e.label->font().pointSize(), e.pointSize);
        QCOMPARE(e.label->font().bold(), e.bold);
        const QColor text = e.label->palette().color(QPalette::WindowText);
        if (e.navy)
            QCOMPARE(text, QColor(0, 0, 128));
        else
            QCOMPARE(text, box.palette().color(QPalette::WindowText));
    }
    // The labels do not run into each other.
    QVERIFY(!box.Label1->geometry().intersects(box.Label2->geometry()));
    QVERIFY(!box.Label2->geometry().intersects(box.Label3->geometry()));
    QVERIFY(!box.Label3->geometry().intersects(box.Label4->geometry()));
}

void AboutTest::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << false;
    QTest::newRow("letter") << int(Qt::Key_A) << int(Qt::NoModifier) << false;
    QTest::newRow("capital") << int(Qt::Key_Q) << int(Qt::ShiftModifier) << false;
    QTest::newRow("digit") << int(Qt::Key_7) << int(Qt::NoModifier) << false;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << false;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << false;
}

void AboutTest::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, closes);

    TForm2 box;
    bool openAfterKey = false;
    const int result = ExecWith(box, [&](TForm2& b) {
        QTest::keyClick(&b, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCoreApplication::processEvents();
        openAfterKey = b.isVisible();
        if (openAfterKey)
            QTest::keyClick(&b, Qt::Key_Escape);  // the only way out
    });
    QCOMPARE(openAfterKey, !closes);
    // Whichever way it closed, Escape did it: the cancel result.
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!box.isVisible());
}

void AboutTest::closeButton_data()
{
    QTest::addColumn<bool>("throughWindow");
    QTest::newRow("widget close") << false;
    QTest::newRow("window system close") << true;
}

void AboutTest::closeButton()
{
    QFETCH(bool, throughWindow);
    TForm2 box;
    const int result = ExecWith(box, [throughWindow](TForm2& b) {
        if (throughWindow)
            b.windowHandle()->close();
        else
            b.close();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!box.isVisible());
    // The box lives on and opens again with the same texts.
    QCOMPARE(box.Label2->text(), QStringLiteral("Version 1.01"));
    QCOMPARE(ExecWith(box, [](TForm2& b) { QTest::keyClick(&b, Qt::Key_Escape); }),
             int(QDialog::Rejected));
}

void AboutTest::position()
{
    // A parent elsewhere on the screen: the box still centres on the screen,
    // not over its parent.
    QWidget owner;
    owner.setGeometry(10, 10, 200, 150);
    owner.show();
    TForm2 box(&owner);

    QPoint firstCentre;
    ExecWith(box, [&](TForm2& b) {
        firstCentre = b.frameGeometry().center();
        b.move(b.pos() + QPoint(-120, 75));  // as if dragged by its title bar
        QTest::keyClick(&b, Qt::Key_Escape);
    });
    const QRect screen = box.screen()->availableGeometry();
    QVERIFY2((firstCentre - screen.center()).manhattanLength() <= 1,
             qPrintable(QStringLiteral("centre %1,%2 on a screen centred at %3,%4")
                            .arg(firstCentre.x())
                            .arg(firstCentre.y())
                            .arg(screen.center().x())
                            .arg(screen.center().y())));

    const QPoint moved = firstCentre + QPoint(-120, 75);
    for (int showing = 2; showing <= 3; ++showing) {
        QPoint centre;
        ExecWith(box, [&](TForm2& b) {
            centre = b.frameGeometry().center();
            QTest::keyClick(&b, Qt::Key_Escape);
        });
        QCOMPARE(centre, moved);
    }
}

// The link sits in the box's free corner and a click on it opens the
// licences over the box; closing them leaves the box open.
void AboutTest::licencesLink()
{
    TForm2 box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QLabel* link = box.LicencesLink;
    QCOMPARE(link->text().contains(QStringLiteral(">Licences</a>")), true);
    QVERIFY(box.rect().contains(link->geometry()));
    for (QLabel* label : {box.Label1, box.Label2, box.Label3, box.Label4})
        QVERIFY(!label->geometry().intersects(link->geometry()));

    QString caption;
    int rows = 0;
    bool boxOpenAfter = false;
    ExecWith(box, [&](TForm2& b) {
        QTimer::singleShot(0, &b, [&] {
            if (auto* shown = qobject_cast<LicencesDialog*>(QApplication::activeModalWidget())) {
                caption = shown->windowTitle();
                rows = shown->list()->count();
                shown->reject();
            }
        });
        // Qt's label opens a link on the release of a press on it.
        const QPoint middle = b.LicencesLink->rect().center();
        QTest::mouseClick(b.LicencesLink, Qt::LeftButton, {}, middle);
        boxOpenAfter = b.isVisible();
        QTest::keyClick(&b, Qt::Key_Escape);
    });
    QCOMPARE(caption, QStringLiteral("Licences"));
    QVERIFY(rows >= 1);
    QVERIFY(boxOpenAfter);
}

// Files listed by their place under the root, the first one shown at once,
// every one read as UTF-8, one that cannot be read saying why.
void AboutTest::licencesDialog()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Qt")));
    const QString mit = root.filePath(QStringLiteral("Tamvero-MIT.txt"));
    const QString lgpl = root.filePath(QStringLiteral("Qt/LGPL-3.0-only.txt"));
    for (const auto& [path, text] : {std::pair{mit, QByteArray("MIT License\n")},
                                     std::pair{lgpl, QByteArray("\xD0\x9B\xD0\x93\n")}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    const QString gone = root.filePath(QStringLiteral("missing.txt"));
    LicencesDialog dialog({mit, lgpl, gone}, root.path());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Licences"));
    QCOMPARE(dialog.list()->count(), 3);
    QCOMPARE(dialog.list()->item(0)->text(), QStringLiteral("Tamvero-MIT.txt"));
    QCOMPARE(dialog.list()->item(1)->text(),
             QDir::toNativeSeparators(QStringLiteral("Qt/LGPL-3.0-only.txt")));
    QCOMPARE(dialog.text()->toPlainText(), QStringLiteral("MIT License\n"));
    dialog.list()->setCurrentRow(1);
    QCOMPARE(dialog.text()->toPlainText(), QString::fromUtf8("\u041B\u0413\n"));
    dialog.list()->setCurrentRow(2);
    QVERIFY(!dialog.text()->toPlainText().isEmpty());
    QVERIFY(dialog.text()->isReadOnly());
}

QTEST_MAIN(AboutTest)
#include "AboutTest.moc"
