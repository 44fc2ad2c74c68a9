#include "screens/wrapped_caption.h"

namespace rolmena {

QStringList WrapCaption(const QString& caption, int width,
                        const std::function<int(const QString&)>& widthOf) {
    QStringList lines;
    QString line;           // the words placed on the current line, with their spaces
    QString pendingSpaces;  // the spaces after the last word placed
    bool lineStarted = false;
    qsizetype at = 0;
    // Spaces before the first word indent the first line.
    while (at < caption.size() && caption[at] == QLatin1Char(' ')) {
        pendingSpaces += caption[at++];
    }
    while (at < caption.size()) {
        const qsizetype wordStart = at;
        while (at < caption.size() && caption[at] != QLatin1Char(' ')) {
            ++at;
        }
        const QString word = caption.mid(wordStart, at - wordStart);
        const QString candidate = line + pendingSpaces + word;
        if (!lineStarted || widthOf(candidate) <= width) {
            line = candidate;
        } else {
            lines.append(line);
            line = word;
        }
        lineStarted = true;
        pendingSpaces.clear();
        while (at < caption.size() && caption[at] == QLatin1Char(' ')) {
            pendingSpaces += caption[at++];
        }
    }
    if (lineStarted) {
        lines.append(line);
    }
    return lines;
}

}  // namespace rolmena
