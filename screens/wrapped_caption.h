#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace rolmena {

// The lines a label shows of its caption within `width`, as the labels of the
// help drawings lay them out: a line breaks at spaces, before the first word
// that no longer fits; the spaces where it breaks are dropped, and every other
// space keeps its width, so a run of spaces pushes the words after it onto the
// next line. A word wider than the label stands alone on its line. `widthOf`
// measures a piece of text in the label's font.
QStringList WrapCaption(const QString& caption, int width,
                        const std::function<int(const QString&)>& widthOf);

}  // namespace rolmena
