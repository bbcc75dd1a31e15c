#pragma once

#include "Tessary/storyboard/ui/workspace/StoryboardWorkspaceRules.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace tessary {

// The heading of a storyboard section: a square icon tile (a gradient of the tint from 90 % at the top leading
// corner to 60 % at the bottom trailing one, the symbol in white) beside the title (15 px bold) and, when given, a
// subtitle (12 px, secondary colour); 12 px between tile and text, content at the leading edge of the width it is
// given. Texts are shown as passed (already in the interface language).
class StoryboardSectionHeader final : public QWidget {
    Q_OBJECT

public:
    StoryboardSectionHeader(QString symbol, QColor tint, QString title, std::optional<QString> subtitle = {},
        qreal size = 36, QWidget *parent = nullptr);

    [[nodiscard]] const QString &symbol() const { return m_symbol; }
    [[nodiscard]] const QColor &tint() const { return m_tint; }
    [[nodiscard]] const QString &title() const { return m_title; }
    [[nodiscard]] const std::optional<QString> &subtitle() const { return m_subtitle; }
    [[nodiscard]] SectionHeaderTile tile() const { return sectionHeaderTile(m_size); }
    // Where the tile and the symbol are drawn, in this widget's coordinates.
    [[nodiscard]] QRectF tileRect() const;
    [[nodiscard]] QRectF symbolRect() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] qreal textHeight() const;

    QString m_symbol;
    QColor m_tint;
    QString m_title;
    std::optional<QString> m_subtitle;
    qreal m_size;
};

} // namespace tessary
