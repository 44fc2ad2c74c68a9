#include "screens/list_box.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace rolmena {

namespace {

// Counts a program change for as long as it lives.
class ProgramChange {
  public:
    explicit ProgramChange(int& counter) : counter_(counter) { ++counter_; }
    ~ProgramChange() { --counter_; }
    ProgramChange(const ProgramChange&) = delete;
    ProgramChange& operator=(const ProgramChange&) = delete;

  private:
    int& counter_;
};

}  // namespace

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
    const ProgramChange change(programChanges_);
    clear();
    addItems(items);
}

void ListBox::InsertItem(int row, const QString& text) {
    const ProgramChange change(programChanges_);
    insertItem(row, text);
}

void ListBox::RemoveItem(int row) {
    const ProgramChange change(programChanges_);
    delete takeItem(row);
}

bool ListBox::SelectText(const QString& text) {
    const QList<QListWidgetItem*> found = findItems(text, Qt::MatchExactly);
    if (found.isEmpty()) {
        return false;
    }
    const int target = row(found.front());
    {
        const ProgramChange change(programChanges_);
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

void ListBox::ChooseByKeysOnConfirm() {
    confirmsChoice_ = true;
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    if (!confirmsChoice_) {
        QListWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: {
            event->accept();
            const int chosen = currentRow();
            if (chosen < 0) {
                return;
            }
            {
                const ProgramChange change(programChanges_);
                setCurrentRow(chosen, QItemSelectionModel::ClearAndSelect);
            }
            emit Click(chosen);
            return;
        }
        case Qt::Key_Escape:
            event->accept();
            emit Dismissed();
            return;
        default: {
            // The highlight follows the keys; nothing is chosen yet.
            const ProgramChange browsing(programChanges_);
            QListWidget::keyPressEvent(event);
        }
    }
}

void ListBox::OnSelectionChanged() {
    if (programChanges_ > 0) {
        return;
    }
    selectionChangedByPress_ = true;
    const int selected = SelectedRow();
    if (selected >= 0) {
        emit Click(selected);
    }
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    selectionChangedByPress_ = false;
    QListWidget::mousePressEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    // A click on the item that was already selected changes no selection, yet
    // it is a click on that item all the same.
    const bool onSelectedItem = event->button() == Qt::LeftButton &&
                                itemAt(event->position().toPoint()) != nullptr &&
                                row(itemAt(event->position().toPoint())) == SelectedRow();
    if (!selectionChangedByPress_ && onSelectedItem) {
        emit Click(SelectedRow());
    }
    selectionChangedByPress_ = false;
}

}  // namespace rolmena
