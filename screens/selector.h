#pragma once

#include <QScrollBar>
#include <QString>
#include <functional>

namespace rolmena {

// What a screen reader hears as a selector's value when it is not the scroll
// position: the minute selector steps through 1, 6, 11, ... for the minutes
// 0, 5, 10, ..., and the channel caption keeps the last number that had a
// channel.
struct SpokenValue {
    // The value as the caption beside the selector shows it; its leading
    // digits are the value as a number.
    std::function<QString()> text = {};
    // The number shown for a scroll position and the position for a number;
    // none: the position itself.
    std::function<int(int)> shownFromScroll = {};
    std::function<int(int)> scrollFromShown = {};
};

// A vertical selector: a scroll bar whose accessible value is what its
// caption shows.
class Selector : public QScrollBar {
    Q_OBJECT

  public:
    explicit Selector(QWidget* parent = nullptr);

    void SpeakValue(SpokenValue spoken) { spoken_ = std::move(spoken); }

    QString SpokenText() const;
    int ShownFromScroll(int position) const;
    int ScrollFromShown(int shown) const;

  private:
    SpokenValue spoken_;
};

}  // namespace rolmena
