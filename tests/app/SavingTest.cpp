// Save, Save as and what closing does with unsaved work: which changes count
// (an undo back to the saved state does not), the close question with its
// three answers, and the session's end. Driven through the real window,
// its menus, keys and dialogs.

#include "FrameCountBox.h"
#include "PhoneFile.h"
#include "Unit1.h"
#include "WindowDriver.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <private/qguiapplication_p.h>

#include <memory>

using tamvero::DocumentKind;
using namespace windowtest;

namespace {

QPoint At(QPoint cell) { return cell * tamvero::kZoom + QPoint(2, 2); }

// The file a page with these black pixels must be saved as.
QByteArray ExpectedFile(DocumentKind kind, const QList<QPoint>& black, int frameCount)
{
    tamvero::PhoneDocument document(kind);
    for (QPoint p : black)
        document.SetPixel(p.x(), p.y(), tamvero::Colour::Black);
    const auto bytes = tamvero::PackPhoneFile(document, frameCount);
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

void Draw(TForm1& window, int page, QPoint cell)
{
    ClickTab(window, page);
    Click(Find(window, kZoomedViews[page]), At(cell));
}

void Key(TForm1& window, int key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(window.windowHandle(), static_cast<Qt::Key>(key), modifiers);
}

// The next file dialog picks `path`; an empty path dismisses it. `seen`
// gets the dialog's object name.
void WhenFileDialog(const QString& path, QString* seen)
{
    WhenModal<QFileDialog>([path, seen](QFileDialog* dialog) {
        *seen = dialog->objectName();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    });
}

struct Question {
    bool asked = false;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers the next close question with `answer` (Escape: QMessageBox::Escape)
// and notes what it asked.
void WhenCloseQuestion(QMessageBox::StandardButton answer, Question* question)
{
    WhenModalWidget([answer, question](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr || box->icon() == QMessageBox::Critical)
            return false;  // an error box is not the question
        question->asked = true;
        question->title = box->windowTitle();
        question->text = box->text();
        question->buttons = box->standardButtons();
        if (QAbstractButton* button = box->defaultButton())
            question->defaultButton = box->standardButton(button);
        if (answer == QMessageBox::Escape) {
            box->activateWindow();
            [box] { QVERIFY(QTest::qWaitForWindowActive(box)); }();
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            box->button(answer)->click();
        }
        return true;
    });
}

enum class CloseBy { Exit, WindowManager };

void CloseWindow(TForm1& window, CloseBy how)
{
    if (how == CloseBy::Exit)
        ChooseMenu(window, QStringLiteral("File1"), QStringLiteral("Exit1"));
    else
        window.windowHandle()->close();  // the title bar's close, Alt+F4, WM_DELETE_WINDOW
}

}  // namespace

Q_DECLARE_METATYPE(CloseBy)

class SavingTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { folder_.reset(); }

    void unchangedClosesAtOnce_data();
    void unchangedClosesAtOnce();
    void changedAsksOnce_data();
    void changedAsksOnce();
    void questionNamesTheChangedPages();
    void saveWritesWhereThePageCameFrom();
    void saveAfterOpen();
    void saveAsAndSaveShortcuts();
    void exportIsNotASave();
    void saveErrorNamesTheFile_data();
    void saveErrorNamesTheFile();
    void sessionEndAsks();
    void sessionEndWithoutQuestions();
    void sessionEndCancelledThenDrawn();

private:
    std::unique_ptr<QTemporaryDir> folder_;
    QString Path(const QString& name) const { return folder_->filePath(name); }
};

void SavingTest::init()
{
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
}

void SavingTest::unchangedClosesAtOnce_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<CloseBy>("how");
    for (const char* before :
         {"nothing", "drawn and undone", "drawn and saved as", "saved, drawn and undone",
          "drawn, then New", "opened", "undone past the save, redone"})
        for (const auto& [name, how] : {std::pair{"Exit", CloseBy::Exit},
                                        std::pair{"window manager", CloseBy::WindowManager}})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(before, name)))
                << QString::fromLatin1(before) << how;
}

// No page changed since its start, New, Open or save: closing asks nothing.
void SavingTest::unchangedClosesAtOnce()
{
    QFETCH(QString, before);
    QFETCH(CloseBy, how);
    const auto window = StartWindow();
    QString dialog;
    if (before == "drawn and undone") {
        Draw(*window, 2, {3, 3});
        Draw(*window, 2, {4, 3});
        Key(*window, Qt::Key_Z, Qt::ControlModifier);
        Key(*window, Qt::Key_Z, Qt::ControlModifier);
    } else if (before == "drawn and saved as") {
        Draw(*window, 1, {3, 3});
        WhenFileDialog(Path("logo"), &dialog);
        ChooseMenu(*window, "File1", "Saveas1");
    } else if (before == "saved, drawn and undone") {
        Draw(*window, 3, {3, 3});
        WhenFileDialog(Path("menu"), &dialog);
        ChooseMenu(*window, "File1", "Saveas1");
        window->activateWindow();
        Draw(*window, 3, {5, 5});
        Key(*window, Qt::Key_Z, Qt::ControlModifier);
    } else if (before == "drawn, then New") {
        Draw(*window, 0, {3, 3});
        ChooseMenu(*window, "File1", "New1");
    } else if (before == "opened") {
        WriteAll(Path("screen"), ExpectedFile(DocumentKind::Screen, {{1, 1}}, 5));
        WhenFileDialog(Path("screen"), &dialog);
        ChooseMenu(*window, "File1", "OpenPhoneFile1");
        QCOMPARE(BlackPixels(window->Document(DocumentKind::Screen)), (QList<QPoint>{{1, 1}}));
    } else if (before == "undone past the save, redone") {
        Draw(*window, 2, {3, 3});
        WhenFileDialog(Path("screen"), &dialog);
        ChooseMenu(*window, "File1", "Saveas1");
        window->activateWindow();
        Key(*window, Qt::Key_Z, Qt::ControlModifier);
        Key(*window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
    window->activateWindow();
    QVERIFY(window->ChangedPages().empty());

    Question question;
    WhenCloseQuestion(QMessageBox::Cancel, &question);
    CloseWindow(*window, how);
    QVERIFY(!question.asked);
    QVERIFY(!window->isVisible());
}

void SavingTest::changedAsksOnce_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("saveAs");  // the Save as dialog's answer, if it comes
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("written");  // the page's new drawing is in its file
    QTest::addColumn<CloseBy>("how");
    const struct {
        const char* name;
        const char* before;
        QMessageBox::StandardButton answer;
        const char* saveAs;
        bool closes;
        bool written;
    } rows[] = {
        {"Cancel", "drawn", QMessageBox::Cancel, "", false, false},
        {"Escape", "drawn", QMessageBox::Escape, "", false, false},
        {"Discard", "drawn", QMessageBox::Discard, "", true, false},
        {"Save to the page's file", "saved, drawn", QMessageBox::Save, "", true, true},
        {"Save, Save as chosen", "drawn", QMessageBox::Save, "chosen", true, true},
        {"Save, Save as dismissed", "drawn", QMessageBox::Save, "", false, false},
        {"Save fails", "saved, folder gone, drawn", QMessageBox::Save, "", false, false},
        {"redone past the save, Discard", "saved, undone, redrawn", QMessageBox::Discard, "", true,
         false},
    };
    for (const auto& row : rows)
        for (const auto& [name, how] : {std::pair{"Exit", CloseBy::Exit},
                                        std::pair{"window manager", CloseBy::WindowManager}})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(row.name, name)))
                << QString::fromLatin1(row.before) << int(row.answer)
                << QString::fromLatin1(row.saveAs) << row.closes << row.written << how;
}

// One question, the platform's three buttons; Cancel and Escape keep it all,
// Discard closes with nothing written, Save writes and closes unless the
// save fails or its dialog is dismissed.
void SavingTest::changedAsksOnce()
{
    QFETCH(QString, before);
    QFETCH(int, answer);
    QFETCH(QString, saveAs);
    QFETCH(bool, closes);
    QFETCH(bool, written);
    QFETCH(CloseBy, how);
    const auto window = StartWindow();
    QDir().mkpath(Path("sub"));
    const QString file = Path("sub/screen");
    QString dialog;
    QList<QPoint> drawn{{3, 3}};
    if (before.startsWith("saved")) {
        Draw(*window, 2, {3, 3});
        WhenFileDialog(file, &dialog);
        ChooseMenu(*window, "File1", "Saveas1");
        window->activateWindow();
        if (before.contains("folder gone")) {
            // Qt's own file dialog (the one shown offscreen) watches the
            // folder it last showed, and on Windows a watched folder stays
            // until the watch ends, the removal only pending: the dialogs
            // look elsewhere first, as a user's would once they left it.
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* fileDialog = qobject_cast<QFileDialog*>(widget))
                    fileDialog->setDirectory(folder_->path());
            QVERIFY(QDir(Path("sub")).removeRecursively());
            QVERIFY(!QFileInfo::exists(Path("sub")));
        }
        if (before.contains("undone")) {
            Key(*window, Qt::Key_Z, Qt::ControlModifier);
            drawn.clear();
        }
        Draw(*window, 2, {6, 7});
        drawn << QPoint(6, 7);
    } else {
        Draw(*window, 2, {3, 3});
    }
    const QByteArray old = ReadAll(file);
    QCOMPARE(window->ChangedPages(), std::vector<DocumentKind>{DocumentKind::Screen});

    Question question;
    WhenCloseQuestion(static_cast<QMessageBox::StandardButton>(answer), &question);
    const QString chosen = saveAs.isEmpty() ? QString() : Path(saveAs);
    if (answer == QMessageBox::Save && !before.startsWith("saved"))
        WhenFileDialog(chosen, &dialog);
    bool failed = false;
    if (before.contains("folder gone"))
        WhenModalWidget([&](QWidget* modal) {  // the error box, after the question
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr || box->icon() != QMessageBox::Critical)
                return false;
            failed = true;
            box->button(QMessageBox::Ok)->click();
            return true;
        });
    CloseWindow(*window, how);

    QVERIFY(question.asked);
    QCOMPARE(question.title, QStringLiteral("Tamvero for LG B1300"));
    QCOMPARE(question.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(question.defaultButton, QMessageBox::Save);
    QCOMPARE(window->isVisible(), !closes);
    QCOMPARE(failed, before.contains("folder gone"));
    const QString target = before.startsWith("saved") ? file : chosen;
    if (written) {
        QCOMPARE(ReadAll(target), ExpectedFile(DocumentKind::Screen, drawn, 19));
    } else if (!target.isEmpty()) {
        QCOMPARE(ReadAll(target), old);  // untouched
    }
    QCOMPARE(BlackPixels(window->Document(DocumentKind::Screen)), drawn);
    if (!closes) {
        // Everything as it was: the page still counts as changed, and
        // another close asks again.
        QCOMPARE(window->ChangedPages(), std::vector<DocumentKind>{DocumentKind::Screen});
        Question again;
        WhenCloseQuestion(QMessageBox::Discard, &again);
        window->activateWindow();
        CloseWindow(*window, how);
        QVERIFY(again.asked);
        QVERIFY(!window->isVisible());
    }
}

// The question names the changed pages by their captions, in page order,
// and Save saves each of them.
void SavingTest::questionNamesTheChangedPages()
{
    const auto window = StartWindow();
    QString dialog;
    Draw(*window, 3, {1, 1});
    WhenFileDialog(Path("menu"), &dialog);
    ChooseMenu(*window, "File1", "Saveas1");
    window->activateWindow();
    Draw(*window, 3, {2, 1});
    Draw(*window, 0, {1, 1});
    Draw(*window, 1, {1, 1});
    Key(*window, Qt::Key_Z, Qt::ControlModifier);  // the logo back as it started

    Question question;
    WhenCloseQuestion(QMessageBox::Save, &question);
    WhenFileDialog(Path("message"), &dialog);  // the picture message has no file yet
    CloseWindow(*window, CloseBy::WindowManager);
    QVERIFY(question.asked);
    QVERIFY2(question.text.contains(QStringLiteral("“Открытка” and “Меню”")),
             qPrintable(question.text));
    QVERIFY(!question.text.contains(QStringLiteral("Логотип")));
    QVERIFY(!question.text.contains(QStringLiteral("Обои")));
    QCOMPARE(dialog, QStringLiteral("SaveDialog1"));
    QVERIFY(!window->isVisible());
    QCOMPARE(ReadAll(Path("message")), ExpectedFile(DocumentKind::PictureMessage, {{1, 1}}, 0));
    QCOMPARE(ReadAll(Path("menu")), ExpectedFile(DocumentKind::Menu, {{1, 1}, {2, 1}}, 4));
}

// Save (Ctrl+S) asks for a name the first time, then writes to that file
// with the frame count of the moment, and the page counts as unchanged.
void SavingTest::saveWritesWhereThePageCameFrom()
{
    const auto window = StartWindow();
    QString dialog;
    Draw(*window, 2, {1, 1});
    WhenFileDialog(Path("screen"), &dialog);
    Key(*window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(dialog, QStringLiteral("SaveDialog3"));
    QCOMPARE(ReadAll(Path("screen")), ExpectedFile(DocumentKind::Screen, {{1, 1}}, 19));
    QVERIFY(window->ChangedPages().empty());

    window->activateWindow();
    Draw(*window, 2, {2, 2});
    auto* box = Find<FrameCountBox>(*window, "oboicadrs");
    Click(box, box->rect().center());
    QTRY_COMPARE(QApplication::focusWidget(), box);
    box->selectAll();
    QTest::keyClicks(box, "300");  // still being typed: counts as 255
    dialog.clear();
    WhenFileDialog(Path("elsewhere"), &dialog);
    ChooseMenu(*window, "File1", "Save1");
    QVERIFY(dialog.isEmpty());  // no dialog came
    ForgetModalHandlers();
    QCOMPARE(ReadAll(Path("screen")), ExpectedFile(DocumentKind::Screen, {{1, 1}, {2, 2}}, 255));
    QVERIFY(!QFile::exists(Path("elsewhere")));
    QVERIFY(window->ChangedPages().empty());

    // Another page has a file of its own, or none.
    Draw(*window, 3, {1, 1});
    WhenFileDialog(Path("menu"), &dialog);
    Key(*window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(dialog, QStringLiteral("SaveDialog4"));
    QCOMPARE(ReadAll(Path("menu")), ExpectedFile(DocumentKind::Menu, {{1, 1}}, 4));
    QCOMPARE(ReadAll(Path("screen")), ExpectedFile(DocumentKind::Screen, {{1, 1}, {2, 2}}, 255));

    // New forgets the file: Save asks again rather than blank it.
    window->activateWindow();
    ClickTab(*window, 2);
    ChooseMenu(*window, "File1", "New1");
    dialog.clear();
    WhenFileDialog(QString(), &dialog);
    Key(*window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(dialog, QStringLiteral("SaveDialog3"));
    QCOMPARE(ReadAll(Path("screen")), ExpectedFile(DocumentKind::Screen, {{1, 1}, {2, 2}}, 255));
}

// A phone file opened (by Open or dropped) is the page's file: Save
// writes back to it, on the page it opened on.
void SavingTest::saveAfterOpen()
{
    const auto window = StartWindow();
    WriteAll(Path("opened"), ExpectedFile(DocumentKind::Menu, {{1, 1}}, 9));
    WriteAll(Path("dropped"), ExpectedFile(DocumentKind::OperatorLogo, {{2, 2}}, 0));
    QString dialog;
    WhenFileDialog(Path("opened"), &dialog);
    ChooseMenu(*window, "File1", "OpenPhoneFile1");
    window->activateWindow();
    QCOMPARE(window->ActiveKind(), DocumentKind::Menu);
    QVERIFY(DropFiles(*window, {Path("dropped")}));
    QTRY_COMPARE(window->ActiveKind(), DocumentKind::OperatorLogo);
    QVERIFY(window->ChangedPages().empty());

    Draw(*window, 3, {3, 1});
    Draw(*window, 1, {3, 1});
    dialog.clear();
    WhenFileDialog(QString(), &dialog);
    Key(*window, Qt::Key_S, Qt::ControlModifier);
    ClickTab(*window, 3);
    Key(*window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(dialog.isEmpty());
    QCOMPARE(ReadAll(Path("dropped")),
             ExpectedFile(DocumentKind::OperatorLogo, {{2, 2}, {3, 1}}, 0));
    QCOMPARE(ReadAll(Path("opened")), ExpectedFile(DocumentKind::Menu, {{1, 1}, {3, 1}}, 9));
    QVERIFY(window->ChangedPages().empty());
}

// Save as (Ctrl+Shift+S) asks even when the page has a file, and the name
// chosen becomes the page's file.
void SavingTest::saveAsAndSaveShortcuts()
{
    const auto window = StartWindow();
    QCOMPARE(Find<QAction>(*window, "Save1")->shortcut(), QKeySequence(QKeySequence::Save));
    QCOMPARE(Find<QAction>(*window, "Saveas1")->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    QString dialog;
    Draw(*window, 0, {1, 1});
    WhenFileDialog(Path("first"), &dialog);
    Key(*window, Qt::Key_S, Qt::ControlModifier);
    window->activateWindow();
    Draw(*window, 0, {2, 1});
    dialog.clear();
    WhenFileDialog(Path("second"), &dialog);
    Key(*window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(dialog, QStringLiteral("SaveDialog1"));
    window->activateWindow();
    Draw(*window, 0, {3, 1});
    Key(*window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadAll(Path("first")), ExpectedFile(DocumentKind::PictureMessage, {{1, 1}}, 0));
    QCOMPARE(ReadAll(Path("second")),
             ExpectedFile(DocumentKind::PictureMessage, {{1, 1}, {2, 1}, {3, 1}}, 0));
}

// Export writes another format: the page keeps its file and its changes.
void SavingTest::exportIsNotASave()
{
    const auto window = StartWindow();
    QString dialog;
    Draw(*window, 2, {1, 1});
    WhenFileDialog(Path("screen"), &dialog);
    Key(*window, Qt::Key_S, Qt::ControlModifier);
    window->activateWindow();
    Draw(*window, 2, {2, 2});
    WhenFileDialog(Path("exported.pbm"), &dialog);
    ChooseMenu(*window, "File1", "Export1");
    QCOMPARE(dialog, QStringLiteral("ExportDialog"));
    const QByteArray exported = ReadAll(Path("exported.pbm"));
    QVERIFY(exported.startsWith("P4"));
    QCOMPARE(window->ChangedPages(), std::vector<DocumentKind>{DocumentKind::Screen});
    QCOMPARE(ReadAll(Path("screen")), ExpectedFile(DocumentKind::Screen, {{1, 1}}, 19));

    window->activateWindow();
    Draw(*window, 2, {3, 3});
    Key(*window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadAll(Path("screen")),
             ExpectedFile(DocumentKind::Screen, {{1, 1}, {2, 2}, {3, 3}}, 19));
    QCOMPARE(ReadAll(Path("exported.pbm")), exported);
}

void SavingTest::saveErrorNamesTheFile_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("name");
    QTest::newRow("Save as") << "Saveas1"
                             << "screen";
    QTest::newRow("Save") << "Save1"
                          << "screen";
    QTest::newRow("Export") << "Export1"
                            << "screen.pbm";
}

// A save that fails says which file it could not write: "File access
// denied" alone does not tell the user where. The page keeps its changes,
// and the file refused is not touched.
void SavingTest::saveErrorNamesTheFile()
{
    QFETCH(QString, entry);
    QFETCH(QString, name);
#ifdef Q_OS_WIN
    // A read-only file: wine keeps the attribute as a mode without write
    // bits, which root's saves respect too. The dialog asks to replace it.
    const QString path = Path(name);
    const QByteArray old("kept as it was");
    WriteAll(path, old);
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    // Writable again for the folder's removal, however the test ends.
    const auto writable = qScopeGuard(
        [&] { QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner); });
    const bool asksToReplace = true;
#else
    // A folder that refuses every new file, even to root.
    const QString path = QStringLiteral("/sys/tamvero-test-") + name;
    const bool asksToReplace = false;
#endif
    const auto window = StartWindow();
    Draw(*window, 2, {1, 1});
    QString error;
    bool askedToReplace = false;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        WhenModalWidget([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr)
                return false;
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                askedToReplace = true;  // the file dialog's question, not the error
                yes->click();
                return false;
            }
            error = box->text();
            box->button(QMessageBox::Ok)->click();
            return true;
        });
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    });
    ChooseMenu(*window, QStringLiteral("File1"), entry);
    QTRY_COMPARE(
        error,
        QStringLiteral("Cannot save %1: File access denied.").arg(QDir::toNativeSeparators(path)));
    QCOMPARE(askedToReplace, asksToReplace);
#ifdef Q_OS_WIN
    QCOMPARE(ReadAll(path), old);
#else
    QVERIFY(!QFile::exists(path));
#endif
    QCOMPARE(window->ChangedPages(), std::vector<DocumentKind>{DocumentKind::Screen});
}

// Where the session lets the program ask: the close question. Cancel asks
// the session to wait; Discard lets it end, and the close that follows asks
// nothing more unless something changed since.
void SavingTest::sessionEndAsks()
{
    const auto window = StartWindow();
    Draw(*window, 2, {1, 1});
    Question question;
    WhenCloseQuestion(QMessageBox::Cancel, &question);
    QVERIFY(!window->CommitUnsavedWork(true));
    QVERIFY(question.asked);
    QVERIFY(window->isVisible());

    Question discarded;
    WhenCloseQuestion(QMessageBox::Discard, &discarded);
    QVERIFY(window->CommitUnsavedWork(true));
    QVERIFY(discarded.asked);
    Question after;
    WhenCloseQuestion(QMessageBox::Cancel, &after);
    window->activateWindow();
    CloseWindow(*window, CloseBy::WindowManager);
    QVERIFY(!after.asked);
    QVERIFY(!window->isVisible());
}

// Where it may not ask: nothing is shown and the session is never held;
// a changed page with a file is saved to it, as Save would.
void SavingTest::sessionEndWithoutQuestions()
{
    const auto window = StartWindow();
    QString dialog;
    Draw(*window, 2, {1, 1});
    WhenFileDialog(Path("screen"), &dialog);
    Key(*window, Qt::Key_S, Qt::ControlModifier);
    window->activateWindow();
    Draw(*window, 2, {2, 2});
    Draw(*window, 3, {1, 1});
    int requests = 0;
    const QObject counting;
    connect(qApp, &QGuiApplication::commitDataRequest, &counting, [&] { ++requests; });
    bool shown = false;
    WhenModalWidget([&](QWidget* modal) {
        shown = true;
        modal->close();
        return true;
    });
    // The offscreen platform's session manager allows no interaction.
    QGuiApplicationPrivate::instance()->commitData();
    QCOMPARE(requests, 1);
    QVERIFY(!shown);
    QCOMPARE(ReadAll(Path("screen")), ExpectedFile(DocumentKind::Screen, {{1, 1}, {2, 2}}, 19));
    QCOMPARE(window->ChangedPages(), std::vector<DocumentKind>{DocumentKind::Menu});

    // The close that follows (Qt's quit closes the windows as the session
    // ends) asks no question no one could answer.
    Question question;
    WhenCloseQuestion(QMessageBox::Cancel, &question);
    CloseWindow(*window, CloseBy::WindowManager);
    QVERIFY(!window->isVisible());
    QVERIFY(!question.asked);
    QVERIFY(!shown);
}

// A session's end that was cancelled, then more drawing: closing asks.
void SavingTest::sessionEndCancelledThenDrawn()
{
    const auto window = StartWindow();
    Draw(*window, 2, {1, 1});
    QGuiApplicationPrivate::instance()->commitData();  // nothing asked, nothing kept
    window->activateWindow();
    Draw(*window, 2, {2, 2});
    Question question;
    WhenCloseQuestion(QMessageBox::Discard, &question);
    CloseWindow(*window, CloseBy::WindowManager);
    QVERIFY(question.asked);
    QVERIFY(!window->isVisible());
}

QTEST_MAIN(SavingTest)
#include "SavingTest.moc"
