#pragma once

#include <QListWidget>
#include <QStringList>

#include "screens/click_rules.h"

namespace rolmena {

// A list box whose Click means what the screens rely on: an item became the
// selected one by the mouse or the arrow keys, or the program selected an item
// by its text. A click on the item that is already selected counts too. Adding,
// removing or rewriting items never raises it, even though Qt moves the
// selection meanwhile.
class ListBox : public QListWidget {
    Q_OBJECT

  public:
    explicit ListBox(QWidget* parent = nullptr);

    // Replaces every item; no item is selected afterwards.
    void SetItems(const QStringList& items);
    void InsertItem(int row, const QString& text);
    void RemoveItem(int row);
    // Selects the first item with this text and raises Click for it; false
    // when no item has the text.
    bool SelectText(const QString& text);
    // The selected row, or -1.
    int SelectedRow() const;
    // A list to choose one item from: the arrow keys, the page keys, Home,
    // End and typing an item's first characters only move the highlight;
    // Return, Enter or Space raises Click for the highlighted item, Escape
    // raises Dismissed. The mouse chooses as in any list.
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

    ClickRules clicks_;
    bool confirmsChoice_ = false;
};

}  // namespace rolmena
