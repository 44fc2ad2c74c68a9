#pragma once

namespace rolmena {

// When a list raises its Click: an item became the selected one by the mouse
// or the keys, or the mouse clicked the item that was selected already. The
// program's own changes of the items or the selection never count, even
// though Qt moves the selection meanwhile. Shared by the list boxes and the
// listing's view.
class ClickRules {
  public:
    // Marks the program's own change for as long as it lives.
    class ProgramChange {
      public:
        explicit ProgramChange(ClickRules& rules) : rules_(rules) { rules_.ProgramChangeStarts(); }
        ~ProgramChange() { rules_.ProgramChangeEnds(); }
        ProgramChange(const ProgramChange&) = delete;
        ProgramChange& operator=(const ProgramChange&) = delete;

      private:
        ClickRules& rules_;
    };

    void ProgramChangeStarts() { ++programChanges_; }
    void ProgramChangeEnds() { --programChanges_; }

    // The selection changed: true when that is the user's click.
    bool SelectionChanged() {
        if (programChanges_ > 0) {
            return false;
        }
        selectionChangedByPress_ = true;
        return true;
    }
    void Pressed() { selectionChangedByPress_ = false; }
    // The button went up: true for a click on the item already selected,
    // which changed no selection yet is a click on that item all the same.
    bool Released(bool leftButtonOnSelectedItem) {
        const bool click = !selectionChangedByPress_ && leftButtonOnSelectedItem;
        selectionChangedByPress_ = false;
        return click;
    }

  private:
    int programChanges_ = 0;  // > 0 while the program changes the list
    bool selectionChangedByPress_ = false;
};

}  // namespace rolmena
