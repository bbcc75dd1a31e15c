#pragma once

#include <QLayout>
#include <QList>

namespace tessary {

// A layout that keeps its items in a list in the order they were added, invalidates itself when one is added or
// taken, and deletes those it still holds when it goes. Its subclasses place the items; their height follows their
// width, and they grow in the directions `expanding` names.
class ItemListLayout : public QLayout {
    Q_OBJECT

public:
    explicit ItemListLayout(Qt::Orientations expanding, QWidget *parent = nullptr);
    ~ItemListLayout() override;

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] int count() const override { return int(m_items.size()); }
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return m_expanding; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }

protected:
    [[nodiscard]] const QList<QLayoutItem *> &items() const { return m_items; }
    // The items that take room (an item of a hidden widget takes none), in their order.
    [[nodiscard]] QList<QLayoutItem *> visibleItems() const;

private:
    Qt::Orientations m_expanding;
    QList<QLayoutItem *> m_items;
};

} // namespace tessary
