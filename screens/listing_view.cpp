#include "screens/listing_view.h"

#include <QMouseEvent>

#include "screens/qt_text.h"

namespace rolmena {

ListingModel::ListingModel(Listing& listing, Shows shows, QObject* parent)
    : QAbstractListModel(parent), listing_(listing), shows_(shows) {
    listing_.AddObserver(this);
}

ListingModel::~ListingModel() {
    listing_.RemoveObserver(this);
}

QModelIndex ListingModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || column != 0 || row < 0 || std::size_t(row) >= listing_.Size()) {
        return QModelIndex();
    }
    return createIndex(row, 0);
}

int ListingModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(listing_.Size());
}

QVariant ListingModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) {
        return QVariant();
    }
    const auto row = static_cast<std::size_t>(index.row());
    if (shows_ == Shows::Keys) {
        return FromWindows1252(listing_.Key(row));
    }
    return FromWindows1252(listing_.Lines()[row]);
}

void ListingModel::BeforeInsert(std::size_t row) {
    beginInsertRows(QModelIndex(), int(row), int(row));
}

void ListingModel::AfterInsert(std::size_t /*row*/) {
    endInsertRows();
}

void ListingModel::BeforeRemove(std::size_t row) {
    beginRemoveRows(QModelIndex(), int(row), int(row));
}

void ListingModel::AfterRemove(std::size_t /*row*/) {
    endRemoveRows();
}

void ListingModel::LinesRewritten() {
    if (shows_ == Shows::Lines && rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::DisplayRole});
    }
}

void ListingModel::BeforeReset() {
    beginResetModel();
}

void ListingModel::AfterReset() {
    endResetModel();
}

ListingView::ListingView(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row has the one height: the view lays out and paints only the
    // rows that show, however long the listing.
    setUniformItemSizes(true);
    // Lines wider than the list are cut at its edge, as the listing's hidden
    // columns (year, weekday, kind) are meant to be.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);
}

void ListingView::setModel(QAbstractItemModel* model) {
    // Qt moves the selection while rows come and go; none of that is a click.
    // Connected before the view and its selection model connect theirs, so
    // the change is marked before they react to it.
    if (model != nullptr) {
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
                &ListingView::ProgramChangeStarts);
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                &ListingView::ProgramChangeStarts);
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                &ListingView::ProgramChangeStarts);
    }
    QListView::setModel(model);
    if (model == nullptr) {
        return;
    }
    connect(model, &QAbstractItemModel::rowsInserted, this, &ListingView::ProgramChangeEnds);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ListingView::ProgramChangeEnds);
    connect(model, &QAbstractItemModel::modelReset, this, &ListingView::ProgramChangeEnds);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ListingView::OnSelectionChanged);
}

void ListingView::ProgramChangeEnds() {
    // After the change the list shows from its top with no line marked, as
    // when the list box was filled again.
    clearSelection();
    setCurrentIndex(QModelIndex());
    scrollToTop();
    clicks_.ProgramChangeEnds();
}

void ListingView::ShowSelected(int row) {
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

int ListingView::SelectedRow() const {
    const QModelIndexList selected =
        selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return selected.isEmpty() ? -1 : selected.front().row();
}

void ListingView::OnSelectionChanged() {
    if (!clicks_.SelectionChanged()) {
        return;
    }
    const int selected = SelectedRow();
    if (selected >= 0) {
        emit Click(selected);
    }
}

void ListingView::mousePressEvent(QMouseEvent* event) {
    clicks_.Pressed();
    QListView::mousePressEvent(event);
}

void ListingView::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    // A click on the line that was already selected changes no selection, yet
    // it is a click on that line all the same.
    const QModelIndex under = indexAt(event->position().toPoint());
    const bool onSelectedRow =
        event->button() == Qt::LeftButton && under.isValid() && under.row() == SelectedRow();
    if (clicks_.Released(onSelectedRow)) {
        emit Click(SelectedRow());
    }
}

}  // namespace rolmena
