#pragma once
// A frame-count box: a whole number from 0 to 255 with arrows that step by 1.
// Unlike a plain QSpinBox, any integer may be typed (300, -3): it stays as
// typed until the box loses the focus (or Enter, or an arrow), then becomes
// the nearer limit. Save as reads FrameCount(), which applies the same rule to
// the text as it stands, so a value still being edited counts. With the
// focus it keeps the keys a text field has: every key that types (only a
// number's keys go in; a tool letter types nothing and chooses no tool),
// Up, Down, the editing keys, and Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z, which
// undo and redo the typing, not the page's drawing. The window's other
// shortcuts (Ctrl+Left, Ctrl+Shift+I, F10) work as anywhere else.

#include <QSpinBox>

class FrameCountBox : public QSpinBox {
    Q_OBJECT
public:
    FrameCountBox(int start, QWidget* parent);

    // The current text as a frame count: the typed whole number brought into
    // 0..255; text that is no whole number counts as 0.
    int FrameCount() const { return ClampedCount(cleanText()); }
    static int ClampedCount(const QString& text);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QValidator::State validate(QString& text, int& position) const override;
    void fixup(QString& input) const override;
    int valueFromText(const QString& text) const override;
};
