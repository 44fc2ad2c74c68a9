/*
 * Draws the program's television icon with QPainter on a grid of sixteen units, scaled to any
 * pixel size. The drawn set, at 16, 32 and 48 pixels, is the fallback when the icon theme has
 * nothing under the application id.
 */
#include "screens/program_icon.h"

#include <QPainter>
#include <QPixmap>

#include "build_info.h"

namespace rolmena {

QImage DrawProgramIcon(int size) {
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    // The fill makes everything outside the set transparent.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // One unit is a sixteenth of the side. At 32 pixels a unit is 2, so the cabinet at (0.5, 4),
    // 15 × 10.5 units, covers pixels 1 to 31 across and 8 to 29 down.
    const double unit = size / 16.0;
    const auto at = [unit](double x, double y, double w, double h) {
        return QRectF(x * unit, y * unit, w * unit, h * unit);
    };
    // Two antennas, the cabinet, the screen and a knob: sixteen colours are plenty.
    painter.setPen(QPen(Qt::black, unit));
    painter.drawLine(QPointF(8 * unit, 4 * unit), QPointF(5 * unit, 0.5 * unit));
    painter.drawLine(QPointF(8 * unit, 4 * unit), QPointF(11 * unit, 0.5 * unit));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(128, 64, 0));
    painter.drawRect(at(0.5, 4, 15, 10.5));
    painter.setBrush(QColor(0, 0, 128));
    painter.drawRect(at(1.5, 5, 10, 8.5));
    painter.setBrush(QColor(0, 255, 255));
    painter.drawRect(at(2.5, 6, 3, 2));
    painter.setBrush(QColor(255, 255, 0));
    painter.drawEllipse(at(12.5, 6, 2, 2));
    painter.setBrush(Qt::black);
    painter.drawRect(at(2, 14.5, 3, 1.5));
    painter.drawRect(at(11, 14.5, 3, 1.5));
    return picture;
}

QIcon ProgramIcon() {
    QIcon drawn;
    for (const int size : {16, 32, 48}) {
        drawn.addPixmap(QPixmap::fromImage(DrawProgramIcon(size)));
    }
    // The theme's icon is used when it exists, otherwise the drawn one.
    return QIcon::fromTheme(QString::fromLatin1(build_info::kApplicationId), drawn);
}

}  // namespace rolmena
