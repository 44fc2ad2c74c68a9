#pragma once

#include <QAbstractListModel>

#include "core/listing.h"
#include "screens/list_view.h"

namespace rolmena {

// A listing's display lines, or its keys, as rows of a Qt model. The rows are
// the engine's own texts: nothing is copied, and a row is turned into a
// QString only when a view paints or reads it. Every add or delete of the
// listing inserts or removes exactly its one row.
class ListingModel : public QAbstractListModel, private ListingObserver {
    Q_OBJECT

  public:
    enum class Shows {
        Lines,
        Keys,
    };

    // Follows `listing` until destroyed, which must happen before the listing is.
    ListingModel(Listing& listing, Shows shows, QObject* parent = nullptr);
    ~ListingModel() override;
    ListingModel(const ListingModel&) = delete;
    ListingModel& operator=(const ListingModel&) = delete;

    // Without the model's own checks through rowCount() and columnCount():
    // a view asks for the index of every row each time it lays them out.
    QModelIndex index(int row, int column = 0,
                      const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    void BeforeInsert(std::size_t row) override;
    void AfterInsert(std::size_t row) override;
    void BeforeRemove(std::size_t row) override;
    void AfterRemove(std::size_t row) override;
    void LinesRewritten() override;
    void BeforeReset() override;
    void AfterReset() override;

    Listing& listing_;
    Shows shows_;
};

// The list box of a listing: a view that paints only the rows that show, with
// the list boxes' Click (see ListView). Changes of its model never raise Click,
// and leave no row selected, as rewriting a list box does.
//
// Every row added or deleted makes the view lay all its rows out again. Its
// rows are of one size, which the view then takes as the size of a grid's
// cells: it places each row by that, without asking for it row by row.
class ListingView : public ListView {
    Q_OBJECT

  public:
    explicit ListingView(QWidget* parent = nullptr)
        : ListView(parent, AfterChange::ClearSelection) {}

    void doItemsLayout() override;
};

}  // namespace rolmena
