#include "screens/list_view.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace rolmena {

ListView::ListView(QWidget* parent, AfterChange afterChange)
    : QListView(parent), afterChange_(afterChange) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row has the one height: the view lays out and paints only the
    // rows that show, however long the list.
    setUniformItemSizes(true);
    // Lines wider than the list are cut at its edge, as the listing's hidden
    // columns (year, weekday, kind) are meant to be.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);
}

void ListView::setModel(QAbstractItemModel* model) {
    // Qt moves the selection while rows come and go; none of that is a click.
    // Connected before the view and its selection model connect theirs, so
    // the change is marked before they react to it.
    if (model != nullptr) {
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
                &ListView::ProgramChangeStarts);
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                &ListView::ProgramChangeStarts);
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                &ListView::ProgramChangeStarts);
    }
    QListView::setModel(model);
    if (model == nullptr) {
        return;
    }
    connect(model, &QAbstractItemModel::rowsInserted, this, &ListView::ProgramChangeEnds);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ListView::ProgramChangeEnds);
    connect(model, &QAbstractItemModel::modelReset, this, &ListView::ProgramChangeEnds);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ListView::OnSelectionChanged);
}

void ListView::ProgramChangeEnds() {
    if (afterChange_ == AfterChange::ClearSelection) {
        clearSelection();
        setCurrentIndex(QModelIndex());
        scrollToTop();
    }
    clicks_.ProgramChangeEnds();
}

void ListView::ShowSelected(int row) {
    const ClickRules::ProgramChange change(clicks_);
    if (model() != nullptr && row >= 0 && row < model()->rowCount()) {
        const QModelIndex index = model()->index(row, 0);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    } else {
        clearSelection();
        setCurrentIndex(QModelIndex());
    }
}

int ListView::SelectedRow() const {
    const QModelIndexList selected =
        selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return selected.isEmpty() ? -1 : selected.front().row();
}

void ListView::ChooseByKeysOnConfirm() {
    confirmsChoice_ = true;
}

void ListView::keyPressEvent(QKeyEvent* event) {
    if (!confirmsChoice_) {
        QListView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: {
            event->accept();
            const int chosen = currentIndex().row();
            if (chosen < 0) {
                return;
            }
            ShowSelected(chosen);
            emit Click(chosen);
            return;
        }
        case Qt::Key_Escape:
            event->accept();
            emit Dismissed();
            return;
        default: {
            // The highlight follows the keys; nothing is chosen yet.
            const ClickRules::ProgramChange browsing(clicks_);
            QListView::keyPressEvent(event);
        }
    }
}

void ListView::OnSelectionChanged() {
    if (!clicks_.SelectionChanged()) {
        return;
    }
    const int selected = SelectedRow();
    if (selected >= 0) {
        emit Click(selected);
    }
}

void ListView::mousePressEvent(QMouseEvent* event) {
    clicks_.Pressed();
    QListView::mousePressEvent(event);
}

void ListView::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    // A click on the row that was already selected changes no selection, yet
    // it is a click on that row all the same.
    const QModelIndex under = indexAt(event->position().toPoint());
    const bool onSelectedRow =
        event->button() == Qt::LeftButton && under.isValid() && under.row() == SelectedRow();
    if (clicks_.Released(onSelectedRow)) {
        emit Click(SelectedRow());
    }
}

}  // namespace rolmena
