/*
 * Shows a Listing as rows of a Qt list model, and lays those rows out in a list view. ListingModel
 * registers itself as the listing's observer on construction and unregisters on destruction. In
 * between, each observer callback brackets a one-row insert or remove, or a full reset, with Qt's
 * matching begin and end calls. A rewrite of the lines repaints every row. Before each layout,
 * ListingView takes the last row's size as its grid.
 */
#include "screens/listing_view.h"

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
    // Only top-level rows of column 0 that exist get an index, checked straight against Size().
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
    // Each row's text is turned into a QString by FromWindows1252 only here, for the one row
    // asked.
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
    // A rewrite changes row text but not the row count, so a keys model has nothing to repaint. An
    // empty listing has no range to name.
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

}  // namespace rolmena

namespace rolmena {

void ListingView::doItemsLayout() {
    // The size the view gives every row when it has no grid: the last row's,
    // as the list would lay it out.
    if (model() != nullptr && model()->rowCount() > 0) {
        const QModelIndex last = model()->index(model()->rowCount() - 1, 0);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QSize rowSize = itemDelegateForIndex(last)->sizeHint(option, last);
        // An invalid hint leaves the grid as it was, and an unchanged size is not set again.
        if (rowSize.isValid() && rowSize != gridSize()) {
            setGridSize(rowSize);
        }
    }
    ListView::doItemsLayout();
}

}  // namespace rolmena
