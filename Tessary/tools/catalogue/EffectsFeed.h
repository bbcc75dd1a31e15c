#pragma once

#include "Tessary/tools/runs/CatalogEntries.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QPushButton;
class QToolButton;

namespace tessary {

class AppModel;

// "Try an effect": the effects catalogue as a row of cards, read page by page (20 at a time, the next page with
// "More effects"); an effect opens its run sheet, one that needs a subscription says so instead.
class EffectsFeed final : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 kPageSize = 20;

    explicit EffectsFeed(AppModel &model, QWidget *parent = nullptr);

    [[nodiscard]] std::vector<QToolButton *> cards() const;
    [[nodiscard]] QPushButton *moreButton() const { return m_more; }
    void loadMore();
    void open(const CatalogEffect &effect);
    // The notice that an effect needs a subscription (a message box in the program).
    std::function<void(const CatalogEffect &effect)> subscriptionNotice;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    QPointer<AppModel> m_model;
    QHBoxLayout *m_row = nullptr;
    QPushButton *m_more = nullptr;
    bool m_asked = false;
};

} // namespace tessary
