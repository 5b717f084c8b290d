#include "widgets/WarningBadge.h"

#include <QPainter>
#include <QPixmap>

namespace {

// What notification areas ask for, from a small panel to a large one.
constexpr int IconSizes[] = {16, 22, 24, 32, 48, 64};

} // namespace

QRect warningBadgeRect(const QRect &rect)
{
    const int side = (rect.width() * 9 + 15) / 16;
    return {rect.right() + 1 - side, rect.bottom() + 1 - side, side, side};
}

void paintWarningBadge(QPainter &painter, const QRect &rect)
{
    const QRectF disc = warningBadgeRect(rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(WarningBadge::Disc);
    painter.drawEllipse(disc);
    // The mark is drawn, not written: it looks the same whatever fonts the desktop has.
    const double unit = disc.width() / 8;
    const double x = disc.center().x() - unit / 2;
    painter.setBrush(WarningBadge::Mark);
    painter.drawRect(QRectF(x, disc.top() + 1.5 * unit, unit, 3.25 * unit));
    painter.drawRect(QRectF(x, disc.top() + 5.5 * unit, unit, unit));
    painter.restore();
}

QIcon withWarningBadge(const QIcon &icon)
{
    QIcon badged;
    for (const int size : IconSizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            if (!icon.isNull())
                icon.paint(&painter, pixmap.rect());
            paintWarningBadge(painter, pixmap.rect());
        }
        badged.addPixmap(pixmap);
    }
    return badged;
}
