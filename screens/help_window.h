#pragma once

#include <QHash>
#include <QWidget>

#include "screens/help_pages.h"

namespace rolmena {

// A help window: "Ajuda", a drawing of one of the working screens in which
// pointing at an element shows what it does, and "Retornar à tela principal",
// which hides the window as it is. The close box discards it. It belongs to no
// screen: it has no parent and stays as it is whatever the other screens do.
//
// The drawing's elements are child widgets, stacked as drawn, so that Qt
// itself sends each pointer move to the topmost element under the pointer
// that takes it. Lines and filled rectangles let the pointer through; every
// other element keeps each move to itself: a hotspot shows its explanations,
// the picture area and the frames hide theirs, and the rest do nothing.
class HelpWindow : public QWidget {
    Q_OBJECT

  public:
    explicit HelpWindow(HelpPage page);

    HelpPage Page() const { return page_; }

  signals:
    // The close box: the window goes, and the next show builds a new one.
    void Discarded();

  protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape returns to the screen, as "Retornar à tela principal" does.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildDrawing(const help::Page& page);
    QWidget* AddElement(const help::Page& layout, const help::Element& element, QWidget* container);
    void SetVisible(const QStringList& names, bool visible);
    // Lets the keyboard reach the hotspots after the window's button.
    void OrderHotspots(const help::Page& layout, QWidget* back);

    void Command1_Click();

    HelpPage page_;
    QHash<QString, QWidget*> elements_;  // by name, containers included
};

}  // namespace rolmena
