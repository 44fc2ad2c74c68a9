#include "screens/list_box.h"

#include <QMouseEvent>

namespace rolmena {

using ProgramChange = ClickRules::ProgramChange;

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    // Lines wider than the list are cut at its edge, as the listing's hidden
    // columns (year, weekday, kind) are meant to be.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);
    connect(this, &QListWidget::itemSelectionChanged, this, &ListBox::OnSelectionChanged);
}

void ListBox::SetItems(const QStringList& items) {
    const ProgramChange change(clicks_);
    clear();
    addItems(items);
}

void ListBox::RemoveItem(int row) {
    const ProgramChange change(clicks_);
    delete takeItem(row);
}

bool ListBox::SelectText(const QString& text) {
    const QList<QListWidgetItem*> found = findItems(text, Qt::MatchExactly);
    if (found.isEmpty()) {
        return false;
    }
    const int target = row(found.front());
    {
        const ProgramChange change(clicks_);
        setCurrentRow(target, QItemSelectionModel::ClearAndSelect);
    }
    scrollToItem(found.front());
    emit Click(target);
    return true;
}

int ListBox::SelectedRow() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.front());
}

void ListBox::OnSelectionChanged() {
    if (!clicks_.SelectionChanged()) {
        return;
    }
    const int selected = SelectedRow();
    if (selected >= 0) {
        emit Click(selected);
    }
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    clicks_.Pressed();
    QListWidget::mousePressEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    // A click on the item that was already selected changes no selection, yet
    // it is a click on that item all the same.
    const bool onSelectedItem = event->button() == Qt::LeftButton &&
                                itemAt(event->position().toPoint()) != nullptr &&
                                row(itemAt(event->position().toPoint())) == SelectedRow();
    if (clicks_.Released(onSelectedItem)) {
        emit Click(SelectedRow());
    }
}

}  // namespace rolmena
