#pragma once

#include <QLabel>

namespace tessary {

// A label kept to one line: what does not fit ends in "…" (the text itself stays whole). It gives way to its
// neighbours down to no width at all.
class OneLineLabel final : public QLabel {
    Q_OBJECT

public:
    explicit OneLineLabel(QWidget *parent = nullptr);
    OneLineLabel(const QString &text, QWidget *parent);
    [[nodiscard]] QSize minimumSizeHint() const override;
    // What the label shows at its width now.
    [[nodiscard]] QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tessary
