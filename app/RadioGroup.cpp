/*
 * Gives each button its item's list position as id, so the button group itself keeps the selected
 * index.
 */
#include "RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns,
                       QWidget* parent)
    : QGroupBox(caption, parent),
      buttons_(new QButtonGroup(this))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 0, 8, 0);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_->addButton(button, i);
        // Fills row by row: with 2 columns, item 3 lands in row 1, column 1.
        grid->addWidget(button, i / columns, i % columns);
    }
}

int RadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void RadioGroup::SetItemIndex(int index)
{
    // An index without a button, such as -1, leaves the selection unchanged.
    if (QAbstractButton* button = buttons_->button(index))
        button->setChecked(true);
}
