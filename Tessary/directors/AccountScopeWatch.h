#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace tessary {

class AppModel;

// Announces changes of the signed-in account scope (another account, signing out) to the directors' sheets, which
// close on it: the scope is read again whenever the providers, their connections or the connected account change.
class AccountScopeWatch final : public QObject {
    Q_OBJECT

public:
    AccountScopeWatch(AppModel &model, QObject *parent = nullptr);

    // The scope through the workspace tool hub; none without it.
    [[nodiscard]] static std::optional<QString> currentScope(const AppModel &model);
    [[nodiscard]] const std::optional<QString> &scope() const { return m_scope; }

signals:
    void scopeChanged();

private:
    void check();

    QPointer<AppModel> m_model;
    std::optional<QString> m_scope;
};

} // namespace tessary
