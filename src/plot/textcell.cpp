#include "plot/textcell.h"

#include <QPainter>

namespace platograph {

void TextOnWhiteCell(QPainter& painter, int x, int y, const QString& text, int advance, int height, int ascent) {
    painter.fillRect(QRect(x, y, advance, height), Qt::white);
    painter.drawText(QPoint(x, y + ascent), text);
}

}  // namespace platograph
