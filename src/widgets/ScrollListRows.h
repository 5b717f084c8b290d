#pragma once

// Rows of text already drawn by the scrolling line list, kept as small images by text and
// background. Laying out and drawing a line of text costs far more than copying its pixels, and a
// log that takes one new line per paint shows the same lines again, one row further up.

#include <QCache>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <optional>

class ScrollListRows
{
public:
    // Where a row's text starts.
    static constexpr int TextLeft = 2;

    // The look of every row; a change drops all rows drawn before.
    void setStyle(const QFont &font, const QColor &textColor, int rowHeight, int width);
    // Keeps this many rows at most; a paint touches every row it shows, so those stay.
    void setCapacity(int rows);
    // The row's text drawn at (2, 0) on its background, the whole row wide, in the style's text colour or
    // the one given.
    const QImage &row(const QString &text, const QColor &background, const std::optional<QColor> &textColor = {});

private:
    struct Key
    {
        QString text;
        QRgb background;
        QRgb textColor;

        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.background, key.textColor);
        }
    };

    QCache<Key, QImage> m_rows;
    QFont m_font;
    QColor m_textColor;
    int m_rowHeight = 0;
    int m_width = 0;
    int m_ascent = 0;
};
