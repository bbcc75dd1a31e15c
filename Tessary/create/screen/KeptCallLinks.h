#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QColor;

namespace tessary {

class AppModel;

// Opens My work, where what a paid request made arrives.
void lookInMyWork(AppModel &model);

// Beside a Create page's kept call that is never sent again (it carries no operation id): "Look in My work", which
// opens My work, and "Put away", which forgets its receipt once the person has looked. In place of a Check again that
// would check nothing.
class KeptCallLinks final : public QWidget {
    Q_OBJECT

public:
    // Its buttons in the host's type size, inked by `ink` (the host's way of colouring a link).
    KeptCallLinks(AppModel &model, qreal fontSize, const std::function<void(QWidget *, const QColor &)> &ink,
        const QString &objectPrefix, QWidget *parent = nullptr);

    // Shown for that receipt; hidden without one.
    void showFor(const std::optional<QUuid> &receipt);

    [[nodiscard]] QAbstractButton *lookButton() const { return m_look; }
    [[nodiscard]] QAbstractButton *putAwayButton() const { return m_putAway; }

private:
    QPointer<AppModel> m_model;
    std::optional<QUuid> m_receipt;
    QAbstractButton *m_look = nullptr;
    QAbstractButton *m_putAway = nullptr;
};

} // namespace tessary
