#pragma once

#include <QListView>

#include "screens/click_rules.h"

namespace rolmena {

// A list box over a model, whose Click means what the screens rely on: a row
// became the selected one by the mouse or the arrow keys, or the mouse clicked
// the row already selected. Rows coming and going in the model never raise
// it, even though Qt moves the selection meanwhile. The view paints only the
// rows that show, however long the list.
class ListView : public QListView {
    Q_OBJECT

  public:
    // What the view shows selected after its model changed.
    enum class AfterChange {
        KeepSelection,   // the row that was selected, wherever it went
        ClearSelection,  // no row, and the list from its top, as a list box filled again
    };

    explicit ListView(QWidget* parent = nullptr,
                      AfterChange afterChange = AfterChange::KeepSelection);

    void setModel(QAbstractItemModel* model) override;

    // The selected row, or -1.
    int SelectedRow() const;
    // Shows the row selected, and current for the arrow keys, or no row when
    // it is not in the model; raises no Click.
    void ShowSelected(int row);
    // A list to choose one row from: the arrow keys, the page keys, Home, End
    // and typing a row's first characters only move the highlight; Return,
    // Enter or Space raises Click for the highlighted row, Escape raises
    // Dismissed. The mouse chooses as in any list.
    void ChooseByKeysOnConfirm();

  signals:
    void Click(int row);
    void Dismissed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void OnSelectionChanged();
    void ProgramChangeStarts() { clicks_.ProgramChangeStarts(); }
    void ProgramChangeEnds();

    AfterChange afterChange_;
    ClickRules clicks_;
    bool confirmsChoice_ = false;
};

}  // namespace rolmena
