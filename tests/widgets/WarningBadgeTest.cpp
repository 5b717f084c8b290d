/*
 * Checks the icon that withWarningBadge returns at several sizes. The badge disc fills the lower
 * right, where warningBadgeRect places it, and its colour and mark colour sit where expected. The
 * original icon shows everywhere else, and the area stays transparent when there is no icon.
 */
#include "widgets/WarningBadge.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

QIcon solidIcon(Qt::GlobalColor color)
{
    // A 64-pixel source, so every tested size is a scaled-down form of it.
    QPixmap pixmap(64, 64);
    pixmap.fill(color);
    return QIcon(pixmap);
}

} // namespace

TEST(WarningBadge, SitsOverTheLowerRightOfTheSameIconAtEverySize)
{
    const QIcon badged = withWarningBadge(solidIcon(Qt::blue));
    for (const int size : {16, 22, 32, 48}) {
        SCOPED_TRACE(size);
        const QImage image = badged.pixmap(size, size).toImage();
        ASSERT_EQ(image.width(), size);
        const QRect disc = warningBadgeRect(image.rect());
        EXPECT_GT(disc.width(), size / 2);
        EXPECT_EQ(disc.bottomRight(), image.rect().bottomRight());
        // The icon itself stays where the badge is not.
        EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::blue));
        EXPECT_EQ(image.pixelColor(1, size - 2), QColor(Qt::blue));
        // The disc, left of its mark, and the mark in its middle.
        const QPoint centre = disc.center();
        // A point a quarter of the disc's width left of its centre lands on the disc; a point
        // three eighths down from its top, on the centre line, lands on the mark.
        EXPECT_EQ(image.pixelColor(centre.x() - disc.width() / 4, centre.y()), WarningBadge::Disc);
        EXPECT_EQ(image.pixelColor(centre.x(), disc.top() + disc.height() * 3 / 8), WarningBadge::Mark);
    }
}

TEST(WarningBadge, WithoutAnIconTheBadgeStandsAlone)
{
    const QImage image = withWarningBadge(QIcon()).pixmap(32, 32).toImage();
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    const QRect disc = warningBadgeRect(image.rect());
    EXPECT_EQ(image.pixelColor(disc.center().x() - disc.width() / 4, disc.center().y()), WarningBadge::Disc);
}
