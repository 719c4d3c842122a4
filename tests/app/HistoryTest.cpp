// Undo and redo per page, and reopening saved phone files, through the real
// window with real mouse and key events.

#include "FileName.h"
#include "FrameCountBox.h"
#include "PhoneFile.h"
#include "RadioGroup.h"
#include "WindowDriver.h"

#include <QAction>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QDir>
#include <QtTest>

using tamvero::DocumentKind;
using namespace windowtest;

namespace {

// A left press at view position `from`, moves through `through`, release.
void Drag(QWidget* view, QPoint from, const QList<QPoint>& through)
{
    Press(view, from);
    QPoint last = from;
    for (QPoint p : through)
        Move(view, last = p);
    Release(view, last);
}

void Save(const tamvero::PhoneDocument& source, const QString& path, int frames)
{
    tamvero::PhoneDocument copy = source;
    tamvero::WritePhoneFile(copy, Utf8FileName(path), frames);
}

}  // namespace

class HistoryTest : public QObject {
    Q_OBJECT
private slots:
    void init() { folder_.emplace(); }
    void eachKindOfStepIsUndoneAndRedone_data();
    void eachKindOfStepIsUndoneAndRedone();
    void pagesKeepTheirOwnHistory();
    void newStepClearsRedo();
    void shortcuts_data();
    void shortcuts();
    void openSwitchesToTheFilesPage_data();
    void openSwitchesToTheFilesPage();
    void refusedOrDismissedOpenChangesNothing();
    void pressBeforeTheFirstActivationIsAStep();
    void historyKeepsTheLastThousandSteps();

private:
    std::optional<QTemporaryDir> folder_;
};

void HistoryTest::eachKindOfStepIsUndoneAndRedone_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("step");
    for (int page = 0; page < 4; ++page) {
        const QByteArray kind = tamvero::KindName(Kind(page));
        QTest::newRow(kind + " drag") << page << "Paint";
        QTest::newRow(kind + " right press") << page << "Paint right";
        QTest::newRow(kind + " white drag") << page << "Paint white";
        QTest::newRow(kind + " new") << page << "New";
        QTest::newRow(kind + " import") << page << "Import";
    }
}

// One user action is one step: undo brings back exactly the pixels before it,
// redo exactly those after it, and both views show them at once. The frame
// count and the colour choice are no part of the history.
void HistoryTest::eachKindOfStepIsUndoneAndRedone()
{
    QFETCH(int, page);
    QFETCH(QString, step);
    const auto window = StartWindow();
    ClickTab(*window, page);
    QWidget* view = Find(*window, kZoomedViews[page]);
    QCOMPARE(Offered(*window, "Undo1"), QStringLiteral("-"));

    Drag(view, {2, 2}, {{7, 2}, {12, 7}});  // an earlier step, which must stay
    if (step != "Paint white")
        ClickColour(*window, 0);
    const auto before = BlackPixels(window->Document(Kind(page)));

    QString name = step.section(' ', 0, 0);
    if (step == "Paint") {
        Drag(view, {22, 12}, {{27, 12}, {32, 17}, {-3, 17}, {37, 100000}});
    } else if (step == "Paint right") {
        Press(view, {40, 5}, Qt::RightButton);
        Move(view, {45, 5});  // paints nothing: no left button
        Release(view, {45, 5}, Qt::RightButton);
    } else if (step == "Paint white") {
        ClickColour(*window, 1);
        Drag(view, {7, 2}, {{12, 7}});
    } else if (step == "New") {
        ChooseMenu(*window, "File1", "New1");
    } else {
        const QString path = folder_->filePath("in.bmp");
        WriteAll(path, QByteArray());  // an empty bitmap: a blank page
        QCOMPARE(RunFileCommand(*window, "Open1", path), QString());
    }
    const auto after = BlackPixels(window->Document(Kind(page)));
    QVERIFY(after != before);
    QCOMPARE(Offered(*window, "Undo1"), "Undo " + name);

    auto* colour = Find<RadioGroup>(*window, "RadioGroup1");
    const int chosen = colour->ItemIndex();
    ChooseMenu(*window, "Edit1", "Undo1");
    QCOMPARE(BlackPixels(window->Document(Kind(page))), before);
    CompareViews(*window, page);
    QCOMPARE(Offered(*window, "Redo1"), "Redo " + name);

    ChooseMenu(*window, "Edit1", "Redo1");
    QCOMPARE(BlackPixels(window->Document(Kind(page))), after);
    CompareViews(*window, page);
    QCOMPARE(colour->ItemIndex(), chosen);
}

void HistoryTest::pagesKeepTheirOwnHistory()
{
    const auto window = StartWindow();
    ClickTab(*window, 2);
    auto* frames = Find<FrameCountBox>(*window, "oboicadrs");
    frames->setValue(7);
    Click(Find(*window, "oboi"), {7, 12});
    ClickTab(*window, 0);
    Click(Find(*window, "pic"), {52, 33});
    Click(Find(*window, "pic"), {57, 33});

    ClickTab(*window, 2);
    QCOMPARE(Offered(*window, "Undo1"), QStringLiteral("Undo Paint"));
    ChooseMenu(*window, "Edit1", "Undo1");
    QVERIFY(BlackPixels(window->Document(DocumentKind::Screen)).isEmpty());
    QCOMPARE(BlackPixels(window->Document(DocumentKind::PictureMessage)),
             (QList<QPoint>{{10, 6}, {11, 6}}));
    QCOMPARE(Offered(*window, "Undo1"), QStringLiteral("-"));
    QCOMPARE(frames->value(), 7);

    ClickTab(*window, 0);  // page 0's history is its own, with both steps
    QCOMPARE(window->History(DocumentKind::PictureMessage)->count(), 2);
    ChooseMenu(*window, "Edit1", "Undo1");
    QCOMPARE(BlackPixels(window->Document(DocumentKind::PictureMessage)), (QList<QPoint>{{10, 6}}));
    ClickTab(*window, 1);
    QCOMPARE(Offered(*window, "Undo1"), QStringLiteral("-"));
    QCOMPARE(Offered(*window, "Redo1"), QStringLiteral("-"));
}

void HistoryTest::newStepClearsRedo()
{
    const auto window = StartWindow();
    QWidget* view = Find(*window, "pic");
    Click(view, {7, 12});
    ChooseMenu(*window, "Edit1", "Undo1");
    QCOMPARE(Offered(*window, "Redo1"), QStringLiteral("Redo Paint"));
    Click(view, {17, 12});
    QCOMPARE(Offered(*window, "Redo1"), QStringLiteral("-"));
    QCOMPARE(BlackPixels(window->Document(DocumentKind::PictureMessage)), (QList<QPoint>{{3, 2}}));
    // Painting a cell that already has the colour is no step.
    Click(view, {17, 12});
    QCOMPARE(window->History(DocumentKind::PictureMessage)->count(), 1);
}

void HistoryTest::shortcuts_data()
{
    QTest::addColumn<QKeySequence>("redo");
    QTest::newRow("Ctrl+Shift+Z") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    QTest::newRow("Ctrl+Y") << QKeySequence(Qt::CTRL | Qt::Key_Y);
}

void HistoryTest::shortcuts()
{
    QFETCH(QKeySequence, redo);
    const auto window = StartWindow();
    Click(Find(*window, "pic"), {7, 12});
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QVERIFY(BlackPixels(window->Document(DocumentKind::PictureMessage)).isEmpty());
    QTest::keySequence(window.get(), redo);
    QCOMPARE(BlackPixels(window->Document(DocumentKind::PictureMessage)), (QList<QPoint>{{1, 2}}));
}

void HistoryTest::openSwitchesToTheFilesPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("frames");
    QTest::newRow("picture message") << 0 << 0;
    QTest::newRow("operator logo") << 1 << 0;
    QTest::newRow("screen") << 2 << 7;
    QTest::newRow("menu") << 3 << 200;
}

// Yesterday's file comes back on its own page, pixels and frame count, as
// one step; saving it again gives the same bytes.
void HistoryTest::openSwitchesToTheFilesPage()
{
    QFETCH(int, page);
    QFETCH(int, frames);
    tamvero::PhoneDocument saved(Kind(page));
    for (int y = 0; y < saved.height(); y += 3)
        for (int x = y % 5; x < saved.width(); x += 4)
            saved.SetPixel(x, y, tamvero::Colour::Black);
    // Names outside every ANSI code page, opened and saved as they stand.
    const QString path = folder_->filePath("вчерашний");
    Save(saved, path, frames);

    const auto window = StartWindow();
    ClickTab(*window, page);
    Click(Find(*window, kZoomedViews[page]), {2, 2});
    const auto drawn = BlackPixels(window->Document(Kind(page)));
    ClickTab(*window, (page + 1) % 4);

    QCOMPARE(RunFileCommand(*window, "OpenPhoneFile1", path), QString());
    QCOMPARE(window->ActiveKind(), Kind(page));
    QCOMPARE(BlackPixels(window->Document(Kind(page))), BlackPixels(saved));
    CompareViews(*window, page);
    if (Kind(page) == DocumentKind::Screen || Kind(page) == DocumentKind::Menu)
        QCOMPARE(Find<FrameCountBox>(*window, page == 2 ? "oboicadrs" : "menucadrs")->FrameCount(),
                 frames);

    const QString again = folder_->filePath("ещё раз");
    QCOMPARE(RunFileCommand(*window, "Saveas1", again), QString());
    QCOMPARE(ReadAll(path).size(), static_cast<qsizetype>(tamvero::LayoutOf(Kind(page)).fileBytes));
    QCOMPARE(ReadAll(again), ReadAll(path));

    QCOMPARE(Offered(*window, "Undo1"), QStringLiteral("Undo Open"));
    ChooseMenu(*window, "Edit1", "Undo1");
    QCOMPARE(BlackPixels(window->Document(Kind(page))), drawn);
}

void HistoryTest::refusedOrDismissedOpenChangesNothing()
{
    const auto window = StartWindow();
    Click(Find(*window, "pic"), {7, 12});
    const auto before = BlackPixels(window->Document(DocumentKind::PictureMessage));

    const QString text = folder_->filePath("notes.txt");
    WriteAll(text, QByteArray(263, '\0'));  // a picture message's length, not its header
    QCOMPARE(RunFileCommand(*window, "OpenPhoneFile1", text),
             QDir::toNativeSeparators(text) +
                 " is not a picture message, operator logo, screen or menu file.");
    const QString missing = folder_->filePath("missing");
    QCOMPARE(RunFileCommand(*window, "OpenPhoneFile1", missing),
             "Cannot open file " + QDir::toNativeSeparators(missing) + ".");

    WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    ChooseMenu(*window, "File1", "OpenPhoneFile1");

    QCOMPARE(window->ActiveKind(), DocumentKind::PictureMessage);
    QCOMPARE(BlackPixels(window->Document(DocumentKind::PictureMessage)), before);
    QCOMPARE(window->History(DocumentKind::PictureMessage)->count(), 1);
}

QTEST_MAIN(HistoryTest)
// The first activation resets nothing: a press that arrived before it is a
// step like any other, and undoing it leaves the page blank.
void HistoryTest::pressBeforeTheFirstActivationIsAStep()
{
    const auto window = StartWindow(false);
    Click(Find(*window, "pic"), {7, 12});
    QWidget other;  // the window is activated again, and now told of it
    other.show();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QCOMPARE(BlackPixels(window->Document(DocumentKind::PictureMessage)), (QList<QPoint>{{1, 2}}));

    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QVERIFY(BlackPixels(window->Document(DocumentKind::PictureMessage)).isEmpty());
    CompareViews(*window, 0);
    QCOMPARE(Offered(*window, "Undo1"), QStringLiteral("-"));
}

// A page's history is bounded: after 1,001 strokes the first can no longer be
// undone, and the 1,000 after it can.
void HistoryTest::historyKeepsTheLastThousandSteps()
{
    const auto window = StartWindow();
    QWidget* view = Find(*window, "pic");
    const auto cell = [](int i) { return QPoint(i % 72, i / 72); };
    for (int i = 0; i <= 1000; ++i)
        Click(view, cell(i) * tamvero::kZoom + QPoint(2, 2));
    QUndoStack* history = window->History(DocumentKind::PictureMessage);
    QCOMPARE(history->count(), 1000);

    // By its shortcut, a thousand times; the last through the menu.
    for (int i = 0; i < 999; ++i)
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    ChooseMenu(*window, "Edit1", "Undo1");
    QCOMPARE(BlackPixels(window->Document(DocumentKind::PictureMessage)), (QList<QPoint>{cell(0)}));
    QCOMPARE(Offered(*window, "Undo1"), QStringLiteral("-"));
}

#include "HistoryTest.moc"
