#pragma once

#include "Tessary/ui/NamedColors.h"

#include <QFont>
#include <QWidget>

#include <optional>

namespace tessary::editstudio {

// One line of text of the kit: a text key looked up in the interface language, drawn in a named colour of the
// appearance the label sits in (taken at each paint), optionally on a rounded ground.
class StudioLabel final : public QWidget {
    Q_OBJECT

public:
    struct Ground {
        NamedColor color;
        qreal opacity = 1;
        qreal radius = 0;
    };

    StudioLabel(const QString &key, const QFont &font, NamedColor color, QWidget *parent = nullptr);

    [[nodiscard]] const QString &key() const { return m_key; }
    void setKey(const QString &key);
    // The text shown: the key's text in the interface language.
    [[nodiscard]] QString text() const;
    void setColor(NamedColor color);
    void setGround(std::optional<Ground> ground);
    void setAlignment(Qt::Alignment alignment);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_key;
    QFont m_font;
    NamedColor m_color;
    std::optional<Ground> m_ground;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace tessary::editstudio
