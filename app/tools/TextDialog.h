#pragma once
// The Text tool's box: a line of text, a font of the system's and its size
// in pixels, and a preview of the text as it will be drawn (one-bit, at twice
// the actual size).

#include <QDialog>
#include <QFont>

class QFontComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class TextDialog : public QDialog {
    Q_OBJECT
public:
    TextDialog(const QString& text, const QFont& font, QWidget* parent);

    QString Text() const;
    // The chosen family at the chosen pixel size.
    QFont Font() const;

signals:
    void changed();

private:
    void UpdatePreview();

    QLineEdit* text_ = nullptr;
    QFontComboBox* family_ = nullptr;
    QSpinBox* size_ = nullptr;
    QLabel* preview_ = nullptr;
};
