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
    void RemoveItem(int row);
    // Selects the first item with this text and raises Click for it; false
    // when no item has the text.
    bool SelectText(const QString& text);
    // The selected row, or -1.
    int SelectedRow() const;

  signals:
    void Click(int row);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void OnSelectionChanged();

    ClickRules clicks_;
};

}  // namespace rolmena
