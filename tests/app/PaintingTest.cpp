// Painting with the mouse on the zoomed views of the real window: which cells
// each press and drag paints, in the document and on screen, and that a paint
// repaints only its cell.

#include "Views.h"
#include "WindowDriver.h"

#include <QPaintEvent>
#include <QtTest>

using tamvero::DocumentKind;
using namespace windowtest;

namespace {

// One user action of a row.
struct Step {
    enum Kind { Press, Move, Release, PickWhite } kind = Press;
    QPoint position;  // relative to `target`
    Qt::MouseButton button = Qt::LeftButton;
    Qt::KeyboardModifiers modifiers = {};
    QString target;  // a control's name; empty for the page's zoomed view
};
using Steps = QList<Step>;

Step press(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {})
{
    return {Step::Press, p, b, m, {}};
}
Step move(QPoint p, Qt::KeyboardModifiers m = {}) { return {Step::Move, p, Qt::NoButton, m, {}}; }
Step release(QPoint p, Qt::MouseButton b = Qt::LeftButton) { return {Step::Release, p, b, {}, {}}; }
Step on(Step step, const QString& target)
{
    step.target = target;
    return step;
}
Step pickWhite() { return {Step::PickWhite, {}, Qt::NoButton, {}, {}}; }

// Records the regions the view repaints.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

}  // namespace

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Steps)

class PaintingTest : public QObject {
    Q_OBJECT
private slots:
    void cellOfViewPosition_data();
    void cellOfViewPosition();
    void painting_data();
    void painting();
    void repaintsOnlyTheCell();
};

// The one mapping from view positions to cells, at its edges.
void PaintingTest::cellOfViewPosition_data()
{
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QPoint>("cell");
    QTest::newRow("origin") << QPoint(0, 0) << QPoint(0, 0);
    QTest::newRow("last pixel of cell 0") << QPoint(4, 4) << QPoint(0, 0);
    QTest::newRow("first pixel of cell 1") << QPoint(5, 9) << QPoint(1, 1);
    QTest::newRow("-1 truncates to 0") << QPoint(-1, -4) << QPoint(0, 0);
    QTest::newRow("-5 is cell -1") << QPoint(-5, -9) << QPoint(-1, -1);
    QTest::newRow("-10 is cell -2") << QPoint(-10, 359) << QPoint(-2, 71);
}

void PaintingTest::cellOfViewPosition()
{
    QFETCH(QPoint, position);
    QFETCH(QPoint, cell);
    QCOMPARE(CellAt(position), cell);
    // A cell's block holds exactly the positions that map back to it, for
    // cells at or right of the origin.
    if (cell.x() >= 0 && cell.y() >= 0 && position.x() >= 0 && position.y() >= 0)
        QVERIFY(CellRect(cell).contains(position));
}

void PaintingTest::painting_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QList<QPoint>>("black");

    QTest::newRow("left press at (7, 12) on pic")
        << 0 << Steps{press({7, 12}), release({7, 12})} << QList<QPoint>{{1, 2}};
    QTest::newRow("corners of pic")
        << 0 << Steps{press({359, 139}), release({359, 139}), press({0, 0}), release({0, 0})}
        << QList<QPoint>{{0, 0}, {71, 27}};
    // The pointer stays with the view while the left button is held, also far
    // outside the window; -3 and -1 still lie in cell 0, -5 in cell -1.
    QTest::newRow("held left drag to negative positions on oboi")
        << 2 << Steps{press({20, 50}),  move({-3, 50}),   move({-5, 70}), move({30, -1}),
                      move({-200, 90}), move({80, -300}), move({-3, -1}), release({-3, -1})}
        << QList<QPoint>{{0, 0}, {6, 0}, {0, 10}, {4, 10}};
    QTest::newRow("held left drag beyond the right and bottom edges of menu")
        << 3 << Steps{press({445, 195}), move({450, 100}), move({100, 200}),
                      move({900, 900}),  move({455, 205}), release({455, 205})}
        << QList<QPoint>{{89, 39}};
    QTest::newRow("right press paints, right drag does not")
        << 1
        << Steps{press({12, 12}, Qt::RightButton), move({40, 12}), move({40, 40}),
                 release({40, 40}, Qt::RightButton)}
        << QList<QPoint>{{2, 2}};
    QTest::newRow("middle press paints")
        << 3
        << Steps{press({5, 5}, Qt::MiddleButton), move({30, 5}), release({30, 5}, Qt::MiddleButton)}
        << QList<QPoint>{{1, 1}};
    QTest::newRow("moves without a button paint nothing")
        << 0 << Steps{move({10, 10}), move({50, 50}), move({200, 100})} << QList<QPoint>{};
    QTest::newRow("two quick moves leave the cells between them")
        << 2 << Steps{press({100, 100}), move({120, 100}), move({140, 100}), release({140, 100})}
        << QList<QPoint>{{20, 20}, {24, 20}, {28, 20}};
    QTest::newRow("modifiers play no part")
        << 0
        << Steps{press({7, 12}, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier),
                 move({17, 12}, Qt::ShiftModifier), move({27, 12}, Qt::AltModifier),
                 release({27, 12})}
        << QList<QPoint>{{1, 2}, {3, 2}, {5, 2}};
    QTest::newRow("white paints black cells white and leaves white ones")
        << 1 << Steps{press({7, 12}), move({12, 12}),  move({17, 12}), release({17, 12}),
                      pickWhite(),    press({12, 12}), move({30, 30}), release({30, 30})}
        << QList<QPoint>{{1, 2}, {3, 2}};
    QTest::newRow("a drag that starts on picsmall paints nothing")
        << 0
        << Steps{on(press({10, 10}), "picsmall"), move({50, 50}), move({100, 100}),
                 release({100, 100})}
        << QList<QPoint>{};
}

void PaintingTest::painting()
{
    QFETCH(int, page);
    QFETCH(Steps, steps);
    QFETCH(QList<QPoint>, black);

    const auto window = StartWindow();
    if (page != 0)
        ClickTab(*window, page);
    auto* view = Find(*window, kZoomedViews[page]);
    for (const Step& step : steps) {
        QWidget* target = step.target.isEmpty() ? view : Find(*window, step.target);
        switch (step.kind) {
        case Step::Press: Press(target, step.position, step.button, step.modifiers); break;
        case Step::Move: Move(view, step.position, step.modifiers); break;
        case Step::Release: Release(view, step.position, step.button); break;
        case Step::PickWhite: ClickColour(*window, 1); break;
        }
    }

    const auto kind = static_cast<DocumentKind>(page);
    QCOMPARE(BlackPixels(window->Document(kind)), black);
    for (DocumentKind other : tamvero::kAllKinds)
        if (other != kind)
            QVERIFY(BlackPixels(window->Document(other)).isEmpty());
    // What the screen shows: both views are renderings of the document.
    QCOMPARE(Rendering(view), ExpectedRendering(window->Document(kind), tamvero::kZoom));
    QCOMPARE(Rendering(Find(*window, kActualSizeViews[page])),
             ExpectedRendering(window->Document(kind), 1));
}

// One painting event repaints one 5 x 5 cell and one actual-size pixel; a
// cell that already has the colour repaints nothing.
void PaintingTest::repaintsOnlyTheCell()
{
    const auto window = StartWindow();
    ClickTab(*window, 2);
    auto* oboi = Find(*window, QStringLiteral("oboi"));
    auto* oboismall = Find(*window, QStringLiteral("oboismall"));
    PaintPending(oboi);  // the first full paint

    PaintRecorder zoomed(oboi);
    PaintRecorder actualSize(oboismall);
    Press(oboi, {37, 23});
    QTRY_VERIFY(!zoomed.painted.isEmpty());
    QTRY_VERIFY(!actualSize.painted.isEmpty());
    QCOMPARE(zoomed.painted, QRegion(35, 20, 5, 5));
    QCOMPARE(actualSize.painted, QRegion(7, 4, 1, 1));

    zoomed.painted = {};
    actualSize.painted = {};
    Move(oboi, {38, 24});  // the same cell, already black
    Release(oboi, {38, 24});
    PaintPending(oboi);  // a repaint asked for would be made now
    QVERIFY(zoomed.painted.isEmpty());
    QVERIFY(actualSize.painted.isEmpty());
}

QTEST_MAIN(PaintingTest)
#include "PaintingTest.moc"
