#pragma once

#include <QList>
#include <QWidget>

#include <vector>

namespace tessary {

// The index of the first of `minimumWidths` that fits in `width`; the last one when none fits (it is the narrowest
// the caller has); -1 when there are none.
[[nodiscard]] int firstThatFits(const std::vector<int> &minimumWidths, int width);

// A container of alternative arrangements of the same content, widest first: it shows the first whose minimum width
// fits its own width and hides the others. It can narrow down to the last arrangement's minimum.
class FirstThatFits final : public QWidget {
    Q_OBJECT

public:
    explicit FirstThatFits(QWidget *parent = nullptr);

    // Adds an arrangement after the others; the container takes it.
    void addArrangement(QWidget *arrangement);
    [[nodiscard]] int arrangementCount() const { return int(m_arrangements.size()); }
    [[nodiscard]] int currentIndex() const { return m_current; }
    [[nodiscard]] QWidget *currentArrangement() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

signals:
    void currentIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    [[nodiscard]] int indexFor(int width) const;
    // The height the arrangement shown needs at the container's width.
    [[nodiscard]] int shownHeight() const;
    void choose();

    QList<QWidget *> m_arrangements;
    int m_current = -1;
};

} // namespace tessary
