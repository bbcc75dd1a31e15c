#pragma once

#include <QWidget>

class QVBoxLayout;

namespace tessary::editstudio {

// A Studio pane: its content stretched over a rounded (10 px) panel in the deep fill, clipped to that shape.
class StudioPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kRadius = 10;

    explicit StudioPanel(QWidget *content = nullptr, QWidget *parent = nullptr);

    // Replaces the content (the panel takes it; the former content is deleted).
    void setContent(QWidget *content);
    [[nodiscard]] QWidget *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_content = nullptr;
};

// Lays `pane` out as one Studio panel that fills it and returns the panel's inner column (no margins, no spacing);
// the column's widget is the parent of the pane's rows.
[[nodiscard]] QVBoxLayout *studioPaneColumn(QWidget *pane);
// A page whose controls are still to come: its name (a text key) in muted grey, centred at the top within `margins`.
[[nodiscard]] QWidget *studioPlaceholderPage(const QString &name, const QMargins &margins);
// A 1 px line across a pane in the Studio's hairline colour.
[[nodiscard]] QWidget *studioHairline(QWidget *parent);

} // namespace tessary::editstudio
