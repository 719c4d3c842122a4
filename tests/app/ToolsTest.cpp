// The Tools and Picture menus through the real window: every tool and
// operation chosen with its key or menu entry, used with real mouse and key
// events on two pages or more, saved, and undone back to where it started.

#include "FrameCountBox.h"
#include "PhoneFile.h"
#include "PictureOperations.h"
#include "RadioGroup.h"
#include "TextDialog.h"
#include "TextTool.h"
#include "WindowDriver.h"

#include <QAction>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <set>

using tamvero::Cell;
using tamvero::Cells;
using tamvero::Colour;
using tamvero::DocumentKind;
using tamvero::PhoneDocument;
using namespace windowtest;

namespace {

// The middle of the cell's block in the zoomed view.
QPoint At(Cell cell) { return {cell.x * tamvero::kZoom + 2, cell.y * tamvero::kZoom + 2}; }

// The text is parsed as a QKeySequence, so "Shift+R" arrives as R with the Shift modifier and sets
// off whatever shortcut the window has for it. Operations without a shortcut go through ChooseMenu
// instead.
void Choose(TForm1& window, const QString& keys)
{
    QTest::keySequence(&window, QKeySequence(keys));
}

// A copy of the page's document with the cells painted.
PhoneDocument Painted(const PhoneDocument& start, const Cells& cells, Colour colour = Colour::Black)
{
    // Works on a copy, so `start` can still serve as the picture an undo has to bring back.
    PhoneDocument document = start;
    tamvero::PaintCells(document, cells, colour);
    return document;
}

// The set drops duplicates, so a cell that two stretches of a freehand line share, such as the
// bend where one ends and the next starts, is in the result once. The cells come out in Cell's own
// order, not in drawing order.
Cells Joined(const Cells& a, const Cells& b)
{
    std::set<Cell> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    return {all.begin(), all.end()};
}

}  // namespace

// The tests share one pattern: the expected picture is computed by calling the drawing functions
// directly on a copy of the document, the same action is made with events on the window, and
// CheckStepAndUndo compares the two and takes the step back. Qt Test runs a slot once for each row
// its `_data` slot adds.
class ToolsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row. Emplacing destroys the previous folder, files
    // included, so no row can read what an earlier one saved.
    void init() { folder_.emplace(); }
    void shapes_data();
    void shapes();
    void escapeTakesTheDragBack_data();
    void escapeTakesTheDragBack();
    void shiftKeySnapsDuringTheDrag();
    void fill_data();
    void fill();
    void text_data();
    void text();
    void pictureOperations_data();
    void pictureOperations();
    void pencilIsUnchanged_data();
    void pencilIsUnchanged();

private:
    // Adds the row's folder to the shared check. The `windowtest::` in the call is needed: this
    // member hides the function of the same name, and an unqualified call would find only the
    // member, which takes one argument fewer.
    void CheckStepAndUndo(TForm1& window, int page, const PhoneDocument& expected,
                          const QString& step, const PhoneDocument& before)
    {
        windowtest::CheckStepAndUndo(window, page, expected, step, before, folder_->path());
    }

    // Empty until the first init(); optional so that each row can build a new folder in place.
    std::optional<QTemporaryDir> folder_;
};

// ---------------------------------------------------------------------------

void ToolsTest::shapes_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("right");
    // `step` is both the name the undo step must have and what shapes() goes by to choose the
    // expected cells, so a new tool needs a matching branch there.
    const struct {
        const char* keys;
        const char* step;
    } tools[] = {{"B", "Paint"},     {"L", "Line"},
                 {"R", "Rectangle"}, {"Shift+R", "Filled rectangle"},
                 {"E", "Ellipse"},   {"Shift+E", "Filled ellipse"}};
    // Each page gets 13 rows: six plain, five with Shift and two with the right button.
    for (int page : {0, 2}) {
        const QByteArray kind = tamvero::KindName(Kind(page));
        for (const auto& tool : tools) {
            QTest::newRow(kind + " " + tool.step)
                << page << tool.keys << tool.step << false << false;
            // Freehand gets no Shift row: shapes() works out its cells without looking at `shift`.
            if (QByteArray(tool.keys) != "B")
                QTest::newRow(kind + " " + tool.step + " Shift")
                    << page << tool.keys << tool.step << true << false;
        }
        QTest::newRow(kind + " Line right") << page << "L"
                                            << "Line" << false << true;
        QTest::newRow(kind + " Freehand right") << page << "B"
                                                << "Paint" << false << true;
    }
}

// Press, a long fast move and another, release. The live outline shows in the
// zoomed view and on the handset before the release exactly as it will be
// drawn.
void ToolsTest::shapes()
{
    QFETCH(int, page);
    QFETCH(QString, keys);
    QFETCH(QString, step);
    QFETCH(bool, shift);
    QFETCH(bool, right);
    const auto window = StartWindow();
    ClickTab(*window, page);
    if (right)
        ClickColour(*window, 1);  // "Белый": the right button then draws black
    Choose(*window, keys);
    QWidget* view = Find(*window, kZoomedViews[page]);
    // Held by value, so the drag that follows cannot change it.
    const PhoneDocument before = window->Document(Kind(page));

    // `through` lies off the way to `to`. A freehand line must pass it, while a shape depends on
    // its two ends alone, so an outline left over from the first move would show up in the
    // comparison below.
    const Cell from{3, 2}, through{20, 1}, to{14, 9};
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    const Qt::MouseButton button = right ? Qt::RightButton : Qt::LeftButton;
    Cells cells;
    const Cell square = tamvero::SnapSquareCorner(from, to);
    // The case-insensitive match takes in both "Rectangle" and "Filled rectangle"; the last branch
    // is left with the two ellipses. Shift replaces `to` with a snapped end for lines and a
    // square's corner for the others.
    if (step == "Paint")
        cells = Joined(tamvero::LineCells(from, through), tamvero::LineCells(through, to));
    else if (step == "Line")
        cells = tamvero::LineCells(from, shift ? tamvero::SnapLineEnd(from, to) : to);
    else if (step.endsWith("rectangle", Qt::CaseInsensitive))
        cells = tamvero::RectangleCells(from, shift ? square : to, step.startsWith("Filled"));
    else
        cells = tamvero::EllipseCells(from, shift ? square : to, step.startsWith("Filled"));
    const PhoneDocument expected = Painted(before, cells);

    Press(view, At(from), button, modifiers);
    Move(view, At(through), modifiers);
    Move(view, At(to), modifiers);
    // Checked with the button still down, so this is the live outline and not the finished
    // drawing.
    QCOMPARE(Rendering(view), ExpectedRendering(expected, tamvero::kZoom));
    QCOMPARE(Rendering(Find(*window, kActualSizeViews[page])), ExpectedRendering(expected, 1));
    if (step != "Paint")  // a shape changes nothing before the release
        QCOMPARE(BlackPixels(window->Document(Kind(page))), BlackPixels(before));
    Release(view, At(to), button, modifiers);

    CheckStepAndUndo(*window, page, expected, step, before);
}

void ToolsTest::escapeTakesTheDragBack_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("keys");
    QTest::newRow("PictureMessage Line") << 0 << "L";
    QTest::newRow("Menu Filled ellipse") << 3 << "Shift+E";
    QTest::newRow("Screen Rectangle") << 2 << "R";
    QTest::newRow("Screen Freehand line") << 2 << "B";
    QTest::newRow("OperatorLogo Freehand line") << 1 << "B";
}

// Escape during the drag: the outline or the line drawn so far goes, the
// release draws nothing and there is no step to undo. The next drag draws
// again.
void ToolsTest::escapeTakesTheDragBack()
{
    QFETCH(int, page);
    QFETCH(QString, keys);
    const auto window = StartWindow();
    ClickTab(*window, page);
    Choose(*window, keys);
    QWidget* view = Find(*window, kZoomedViews[page]);
    const PhoneDocument blank = window->Document(Kind(page));

    Press(view, At({2, 2}));
    Move(view, At({9, 6}));
    // Shows that the drag had drawn something. Without it the checks after Escape would also pass
    // if the drag had never begun.
    QVERIFY(Rendering(view) != ExpectedRendering(blank, tamvero::kZoom));
    // The key goes to the window, not the view, and the mouse button is still held.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QCOMPARE(Rendering(view), ExpectedRendering(blank, tamvero::kZoom));
    QCOMPARE(Rendering(Find(*window, kActualSizeViews[page])), ExpectedRendering(blank, 1));
    // No release has come yet, so these events still look like the rest of the drag; they must not
    // start it again.
    Move(view, At({12, 8}));
    Release(view, At({12, 8}));
    QCOMPARE(BlackPixels(window->Document(Kind(page))), QList<QPoint>());
    CompareViews(*window, page);
    QCOMPARE(Offered(*window, "Undo1"), QStringLiteral("-"));

    // The tool is not chosen again, so Escape must have ended the drag only and left the tool
    // selected.
    Press(view, At({2, 2}));
    Release(view, At({9, 6}));
    QVERIFY(!BlackPixels(window->Document(Kind(page))).isEmpty());
}

// Shift pressed and let go with the pointer still: the outline follows.
void ToolsTest::shiftKeySnapsDuringTheDrag()
{
    const auto window = StartWindow();
    ClickTab(*window, 2);
    Choose(*window, "L");
    QWidget* view = Find(*window, "oboi");
    const PhoneDocument blank = window->Document(DocumentKind::Screen);
    const Cell from{10, 10}, to{30, 14};
    // The whole zoomed view as it should look with a line from `from` to `end` on the empty page.
    const auto outline = [&](Cell end) {
        return ExpectedRendering(Painted(blank, tamvero::LineCells(from, end)), tamvero::kZoom);
    };
    Press(view, At(from));
    Move(view, At(to));
    QCOMPARE(Rendering(view), outline(to));
    QTest::keyPress(window.get(), Qt::Key_Shift);
    // The pointer is 20 cells right and 4 down, about 11 degrees off the horizontal, so the end
    // snaps from {30, 14} to {30, 10}.
    QCOMPARE(Rendering(view), outline({30, 10}));
    QTest::keyRelease(window.get(), Qt::Key_Shift);
    QCOMPARE(Rendering(view), outline(to));
    QTest::keyPress(window.get(), Qt::Key_Shift);
    // The release carries Shift itself, as it would with the key held. Shift is let go only
    // afterwards, when the line is already drawn and must stay snapped.
    Release(view, At(to), Qt::LeftButton, Qt::ShiftModifier);
    QTest::keyRelease(window.get(), Qt::Key_Shift);
    QCOMPARE(BlackPixels(window->Document(DocumentKind::Screen)),
             BlackPixels(Painted(blank, tamvero::LineCells(from, {30, 10}))));
}

// ---------------------------------------------------------------------------

void ToolsTest::fill_data() { PageRows({0, 3}); }

// Inside a rectangle the fill stops at its border; outside it reaches the
// picture's edges; the right button fills with the other colour.
void ToolsTest::fill()
{
    QFETCH(int, page);
    const auto window = StartWindow();
    ClickTab(*window, page);
    QWidget* view = Find(*window, kZoomedViews[page]);
    const PhoneDocument blank = window->Document(Kind(page));
    Choose(*window, "R");
    Press(view, At({3, 2}));
    Release(view, At({14, 9}));
    // Each fill below starts from this ring, because the check after each one undoes it.
    const PhoneDocument ring = window->Document(Kind(page));

    Choose(*window, "F");
    Click(view, At({5, 5}));
    PhoneDocument inside = ring;
    tamvero::FloodFill(inside, {5, 5}, Colour::Black);
    // FloodFill also supplies the expected picture, so it is first held against a filled
    // rectangle, which is made without it.
    QCOMPARE(BlackPixels(inside),
             BlackPixels(Painted(blank, tamvero::RectangleCells({3, 2}, {14, 9}, true))));
    CheckStepAndUndo(*window, page, inside, "Fill", ring);

    Click(view, At({30, 12}));  // outside the ring: all but the ring
    PhoneDocument outside = ring;
    tamvero::FloodFill(outside, {30, 12}, Colour::Black);
    // The fill has to reach the corner at (0, 0) and leave (5, 5), inside the ring, white.
    QVERIFY(outside.IsBlack(0, 0) && !outside.IsBlack(5, 5));
    CheckStepAndUndo(*window, page, outside, "Fill", ring);

    // The second fill is undone by now, so the ring is the only black there is. Its cells are
    // connected, so a white fill from the corner {3, 2} removes it all and leaves the blank page.
    Press(view, At({3, 2}), Qt::RightButton);  // the ring itself, white
    Release(view, At({3, 2}), Qt::RightButton);
    CheckStepAndUndo(*window, page, blank, "Fill", ring);
}

// ---------------------------------------------------------------------------

void ToolsTest::text_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("accept");
    QTest::newRow("Screen OK") << 2 << true;
    QTest::newRow("OperatorLogo OK") << 1 << true;
    QTest::newRow("PictureMessage Cancel") << 0 << false;
}

// A click opens the box beside the window; the text shows over the picture
// and on the handset while it is typed; OK draws it at the clicked cell,
// Cancel draws nothing.
void ToolsTest::text()
{
    QFETCH(int, page);
    QFETCH(bool, accept);
    const auto window = StartWindow();
    ClickTab(*window, page);
    Choose(*window, "T");
    QWidget* view = Find(*window, kZoomedViews[page]);
    const PhoneDocument blank = window->Document(Kind(page));
    const Cell at{2, 1};
    window->move(0, 0);  // room below the window on the 800 x 800 offscreen screen

    Cells cells;
    bool seen = false;
    // Has to be set up before the click, which does not return until the modal box is closed. A
    // check that fails in here leaves only the lambda, not the test; `seen` and `cells` tell the
    // test afterwards how far it got.
    WhenModal<TextDialog>([&](TextDialog* dialog) {
        seen = true;
        QVERIFY(!dialog->frameGeometry().intersects(window->frameGeometry()));
        auto* edit = Find<QLineEdit>(*dialog, "TextEdit");
        QTest::keyClicks(edit, QStringLiteral("Hi!"));
        auto* size = Find<QSpinBox>(*dialog, "SizeBox");
        size->setFocus();
        // With everything selected the typed 10 replaces the old size; otherwise its digits would
        // be added to the number already there.
        size->selectAll();
        QTest::keyClicks(size, QStringLiteral("10"));
        QCOMPARE(dialog->Font().pixelSize(), 10);
        // Uses the font the dialog ended up with, so the expected cells do not depend on which
        // fonts the machine has.
        cells = TextCells(QStringLiteral("Hi!"), dialog->Font(), at);
        QCOMPARE(Rendering(view), ExpectedRendering(Painted(blank, cells), tamvero::kZoom));
        QCOMPARE(Rendering(Find(*window, kActualSizeViews[page])),
                 ExpectedRendering(Painted(blank, cells), 1));
        QTest::keyClick(dialog, accept ? Qt::Key_Return : Qt::Key_Escape);
    });
    Click(view, At(at));
    QVERIFY(seen);
    // The dialog had taken activation, and shortcuts work only in an active window.
    window->activateWindow();
    QVERIFY(!cells.empty());
    // For the click at {2, 1} this allows rows 1 to 14 and columns from 2 on: 14 rows for a
    // 10-pixel font.
    for (Cell cell : cells)  // the line's top is the clicked row
        QVERIFY(cell.y >= at.y && cell.y < at.y + 14 && cell.x >= at.x);

    if (!accept) {
        QCOMPARE(BlackPixels(window->Document(Kind(page))), QList<QPoint>());
        CompareViews(*window, page);
        QCOMPARE(Offered(*window, "Undo1"), QStringLiteral("-"));
        return;
    }
    CheckStepAndUndo(*window, page, Painted(blank, cells), "Text", blank);
}

// ---------------------------------------------------------------------------

void ToolsTest::pictureOperations_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("keys");   // a shortcut, or empty for the menu entry
    QTest::addColumn<QString>("entry");  // the Picture menu's entry
    QTest::addColumn<QString>("step");
    // `step` is also the key into the table of functions in pictureOperations(); a name missing
    // there makes at() throw.
    const struct {
        const char* keys;
        const char* entry;
        const char* step;
    } operations[] = {
        {"Ctrl+Shift+I", "Invert1", "Invert"},
        {"", "FlipHorizontally1", "Flip horizontally"},
        {"", "FlipVertically1", "Flip vertically"},
        {"Ctrl+Up", "ShiftUp1", "Shift up"},
        {"Ctrl+Down", "ShiftDown1", "Shift down"},
        {"Ctrl+Left", "ShiftLeft1", "Shift left"},
        {"Ctrl+Right", "ShiftRight1", "Shift right"},
        {"", "Clear1", "Clear"},
    };
    for (int page : {0, 2})
        for (const auto& operation : operations)
            QTest::newRow(tamvero::KindName(Kind(page)) + QByteArray(" ") + operation.step)
                << page << operation.keys << operation.entry << operation.step;
}

// Each operation on a picture touching all four edges: one step, the frame
// count untouched.
void ToolsTest::pictureOperations()
{
    QFETCH(int, page);
    QFETCH(QString, keys);
    QFETCH(QString, entry);
    QFETCH(QString, step);
    const auto window = StartWindow();
    ClickTab(*window, page);
    // Set before the operation, so that one which resets the count, Clear above all, would be
    // noticed at the end.
    if (page == 2)
        Find<FrameCountBox>(*window, "oboicadrs")->setValue(7);
    QWidget* view = Find(*window, kZoomedViews[page]);
    // A reference, so it follows the drawing below; `before` then copies the finished picture.
    const PhoneDocument& document = window->Document(Kind(page));
    const int right = document.width() - 1;
    const int bottom = document.height() - 1;
    // On the 72 x 28 page the line runs from {0, 0} to {71, 13} and touches the top, left and
    // right edges; the freehand stroke starts at {3, 27} for the bottom one. What a shift does at
    // each edge therefore shows.
    Choose(*window, "L");
    Press(view, At({0, 0}));
    Release(view, At({right, bottom / 2}));
    Choose(*window, "B");
    Press(view, At({3, bottom}));
    Move(view, At({7, 5}));
    Release(view, At({7, 5}));
    const PhoneDocument before = document;

    PhoneDocument expected = before;
    const std::map<QString, void (*)(PhoneDocument&)> operations{
        {"Invert", tamvero::Invert},
        {"Flip horizontally", tamvero::FlipHorizontally},
        {"Flip vertically", tamvero::FlipVertically},
        {"Shift up", [](PhoneDocument& d) { tamvero::Shift(d, 0, -1); }},
        {"Shift down", [](PhoneDocument& d) { tamvero::Shift(d, 0, 1); }},
        {"Shift left", [](PhoneDocument& d) { tamvero::Shift(d, -1, 0); }},
        {"Shift right", [](PhoneDocument& d) { tamvero::Shift(d, 1, 0); }},
        {"Clear", tamvero::ResetDocument},
    };
    operations.at(step)(expected);
    // An operation that left this picture as it was would prove nothing, so the drawing must be
    // one that it changes.
    QVERIFY(BlackPixels(expected) != BlackPixels(before));

    if (keys.isEmpty())
        ChooseMenu(*window, "Picture1", entry);
    else
        Choose(*window, keys);
    CheckStepAndUndo(*window, page, expected, step, before);
    // Read after the undo, so neither the operation nor taking it back may touch the count.
    if (page == 2)
        QCOMPARE(Find<FrameCountBox>(*window, "oboicadrs")->FrameCount(), 7);
}

// ---------------------------------------------------------------------------

void ToolsTest::pencilIsUnchanged_data() { PageRows({1, 3}); }

// Back to Pencil after another tool: one cell per event, gaps in a fast
// drag, and the right button paints the chosen colour, on a press only.
void ToolsTest::pencilIsUnchanged()
{
    QFETCH(int, page);
    const auto window = StartWindow();
    ClickTab(*window, page);
    // Another tool comes first, so that P really has to switch back.
    Choose(*window, "Shift+E");
    Choose(*window, "P");
    QVERIFY(window->findChild<QAction*>("Pencil1")->isChecked());
    QWidget* view = Find(*window, kZoomedViews[page]);
    const PhoneDocument blank = window->Document(Kind(page));

    Press(view, At({1, 1}));
    Move(view, At({5, 1}));
    Move(view, At({9, 2}));
    Release(view, At({9, 2}));
    Press(view, At({20, 3}), Qt::RightButton);
    Move(view, At({24, 3}));
    Release(view, At({24, 3}), Qt::RightButton);
    // The left drag leaves three single cells with gaps between them. The right one adds only its
    // press at {20, 3}, not {24, 3}, in the same black as the left button. The picture to return
    // to still has the first three cells, so each drag must be a step of its own.
    CheckStepAndUndo(*window, page, Painted(blank, {{1, 1}, {5, 1}, {9, 2}, {20, 3}}), "Paint",
                     Painted(blank, {{1, 1}, {5, 1}, {9, 2}}));
}

// The class is declared in a .cpp file, so the code moc generates for its Q_OBJECT is included
// here, after the declaration.
QTEST_MAIN(ToolsTest)
#include "ToolsTest.moc"
