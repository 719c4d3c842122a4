#pragma once
// A captioned frame of radio buttons laid out in columns, with the index of
// the selected item.

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);

    int ItemIndex() const;  // -1 when nothing is selected
    void SetItemIndex(int index);

private:
    QButtonGroup* buttons_;
};
