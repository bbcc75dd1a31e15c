#pragma once

#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/tools/connections/ConnectionsRules.h"

#include <QCoroTask>
#include <QPointer>
#include <QScrollArea>

#include <memory>
#include <optional>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class ExclusiveChoice;
class ProviderRow;

// The Discover half of the Connections tab: the connectors catalogue as a searchable grid of cards, each connected
// with one press (added as the person's own service, signed in through the browser, followed until connected, with
// Cancel for this view's own sign-in only), entries not connectable yet dimmed in search results, and "Add by URL…".
class ConnectorsDiscover final : public QWidget {
    Q_OBJECT

public:
    ConnectorsDiscover(AppModel &model, std::function<void()> adding, QWidget *parent = nullptr);
    ~ConnectorsDiscover() override;

    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] const std::vector<connections::CatalogEntry> &shown() const { return m_shown; }
    // The card of an entry and its trailing control's state.
    [[nodiscard]] QWidget *card(const QString &id) const;
    [[nodiscard]] std::optional<connections::CardControl> cardControl(const QString &id) const;
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] const std::optional<QString> &connecting() const { return m_connecting; }

    QCoro::Task<> connectEntry(connections::CatalogEntry entry);
    void cancelSignIn();

private:
    void rebuild();
    void refreshCards();

    QPointer<AppModel> m_model;
    std::function<void()> m_adding;
    QLineEdit *m_search = nullptr;
    QWidget *m_gridHost = nullptr;
    QGridLayout *m_grid = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_failure = nullptr;
    std::vector<connections::CatalogEntry> m_shown;
    std::map<QString, QWidget *> m_cards;
    std::optional<QString> m_connecting;
    std::shared_ptr<CancellationSource> m_signIn;
    QString m_shownKey;
};

// The Connections tab of the settings window: the account's services (rows, the account line with its balance,
// the spending limit, the manual key link that opens the provider manager), then "Other services" as Yours (the
// person's own rows) or Discover, and the keyring note. It lands on Discover when the person has none of their own,
// and serves the model's Connections request once (Discover, or the add form with an address and a name).
class ConnectionsView final : public QScrollArea {
    Q_OBJECT

public:
    enum class Tab { yours, discover };

    explicit ConnectionsView(AppModel &model, QWidget *parent = nullptr);

    [[nodiscard]] Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    [[nodiscard]] std::vector<ProviderRow *> rows() const;
    [[nodiscard]] ConnectorsDiscover *discover() const { return m_discover; }
    [[nodiscard]] QAbstractButton *tabButton(Tab tab) const;
    [[nodiscard]] QLabel *accountLine() const { return m_accountLine; }
    [[nodiscard]] QAbstractButton *manualLink() const { return m_manual; }
    // The add form opened last (none once closed).
    [[nodiscard]] QWidget *addForm() const { return m_addForm; }
    // The lines that name the services' tools the chat does not get, with why (hidden when none), and the link to
    // the sheet where the person chooses them.
    [[nodiscard]] QLabel *leftOutLine() const { return m_omitted; }
    [[nodiscard]] QAbstractButton *chooseToolsLink() const { return m_chooseTools; }

    void handleConnectionsRequest();
    void openAddForm(std::optional<QUrl> url, std::optional<QString> name);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void refreshAccount();
    void refreshLeftOut();
    [[nodiscard]] QString text(const char *key) const;

    QPointer<AppModel> m_model;
    Tab m_tab = Tab::yours;
    QVBoxLayout *m_builtIn = nullptr;
    QLabel *m_accountLine = nullptr;
    QAbstractButton *m_manual = nullptr;
    ExclusiveChoice *m_tabChoice = nullptr;
    QAbstractButton *m_yoursButton = nullptr;
    QAbstractButton *m_discoverButton = nullptr;
    QWidget *m_yours = nullptr;
    QVBoxLayout *m_yoursList = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_chatNote = nullptr;
    QLabel *m_omitted = nullptr;
    QAbstractButton *m_chooseTools = nullptr;
    ConnectorsDiscover *m_discover = nullptr;
    QPointer<QWidget> m_addForm;
    std::vector<QUuid> m_shownProviders;
};

} // namespace tessary
