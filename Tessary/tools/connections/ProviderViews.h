#pragma once

#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/tools/connections/ConnectionsRules.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class SheetDialog;

// Shows `view` as a sheet over the window of `over`; the view's closeRequested() closes it.
SheetDialog *presentConnectionsSheet(QWidget *over, QWidget *view);

// The square letter badge of a service: its name's first character, white and bold, on a rounded square.
class ProviderGlyph final : public QWidget {
    Q_OBJECT

public:
    ProviderGlyph(QString name, QColor color, int size, QWidget *parent = nullptr);
    [[nodiscard]] const QString &letter() const { return m_letter; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_letter;
    QColor m_color;
    int m_size;
};

// The sheet that connects one service that is not a managed account: the way its sign-in kind allows (a key with
// its reveal toggle, a user name and password, the browser sign-in, or nothing), the failure and the progress the
// model reports; it closes when the service turns connected (a change, not the state it opened in). Nothing typed is
// stored here, and nothing stored is read back.
class ProviderConnectionView final : public QWidget {
    Q_OBJECT

public:
    ProviderConnectionView(AppModel &model, QUuid providerID, QWidget *parent = nullptr);
    ~ProviderConnectionView() override;

    [[nodiscard]] QLineEdit *keyField() const { return m_key; }
    [[nodiscard]] QToolButton *revealButton() const { return m_reveal; }
    [[nodiscard]] QLineEdit *usernameField() const { return m_username; }
    [[nodiscard]] QLineEdit *passwordField() const { return m_password; }
    [[nodiscard]] QPushButton *connectButton() const { return m_connect; }
    [[nodiscard]] QPushButton *browserButton() const { return m_browser; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] QLabel *phaseLabel() const { return m_phase; }

    void connectProvider();
    void signInInBrowser();

signals:
    void closeRequested();

private:
    void refresh();

    QPointer<AppModel> m_model;
    MCPProvider m_provider;
    std::optional<ConnectionStatus> m_lastStatus;
    std::unique_ptr<CancellationSource> m_signIn;
    QLineEdit *m_key = nullptr;
    QToolButton *m_reveal = nullptr;
    QLineEdit *m_username = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_connect = nullptr;
    QPushButton *m_browser = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_phase = nullptr;
};

// The card of one service: glyph, name (with "Built in"), address, signed-in account, its status and the action
// that fits it (Connect, Sign in again, Disconnect), and Remove for the person's own (asking first while
// connected). Connecting with a stored credential tries it first; whatever needs the person opens the sheet.
class ProviderRow final : public QWidget {
    Q_OBJECT

public:
    ProviderRow(AppModel &model, MCPProvider provider, QWidget *parent = nullptr);

    [[nodiscard]] const MCPProvider &provider() const { return m_provider; }
    [[nodiscard]] QLabel *statusLabel() const { return m_status; }
    // The tools the service lists but the program cannot offer, with why (hidden when none).
    [[nodiscard]] QLabel *leftOutLabel() const { return m_leftOut; }
    [[nodiscard]] QPushButton *actionButton() const { return m_action; }
    [[nodiscard]] QToolButton *disconnectButton() const { return m_disconnect; }
    [[nodiscard]] QToolButton *removeButton() const { return m_remove; }
    // The open connection sheet, if any.
    [[nodiscard]] ProviderConnectionView *connectionSheet() const { return m_sheet; }

    QCoro::Task<> connectOrAsk();
    void requestRemove();
    // The question before a connected service is removed: put without waiting, `answer` called with true for
    // "Remove" (never when the question went unanswered). The row may be gone by then. A window-modal box over the
    // row's window unless a test puts its own.
    std::function<void(const QString &title, const QString &message, std::function<void(bool remove)> answer)> confirmRemove;

private:
    void refresh();
    void openSheet();
    [[nodiscard]] QString text(const char *key) const;

    QPointer<AppModel> m_model;
    MCPProvider m_provider;
    QLabel *m_account = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_leftOut = nullptr;
    QPushButton *m_action = nullptr;
    QToolButton *m_disconnect = nullptr;
    QToolButton *m_remove = nullptr;
    QPointer<ProviderConnectionView> m_sheet;
};

// The form that adds a service by its address: name, address, the sign-in kind with the values it needs, a pasted
// block from another program's settings ("Fill in", cleared afterwards), and "Test and add", which saves, connects
// and closes, or shows why not with every field kept.
class AddProviderView final : public QWidget {
    Q_OBJECT

public:
    AddProviderView(AppModel &model, std::optional<QUrl> url, std::optional<QString> name, QWidget *parent = nullptr);

    [[nodiscard]] const connections::AddServiceForm &form() const { return m_form; }
    [[nodiscard]] QLineEdit *nameField() const { return m_name; }
    [[nodiscard]] QLineEdit *addressField() const { return m_address; }
    [[nodiscard]] QComboBox *kindPicker() const { return m_kind; }
    [[nodiscard]] QLineEdit *keyField() const { return m_key; }
    [[nodiscard]] QPlainTextEdit *pasteBox() const { return m_paste; }
    [[nodiscard]] QPushButton *fillInButton() const { return m_fillIn; }
    [[nodiscard]] QPushButton *addButton() const { return m_add; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    // Says when one of the person's services already uses the address typed (hidden otherwise).
    [[nodiscard]] QLabel *sameAddressLabel() const { return m_sameAddress; }
    [[nodiscard]] bool connecting() const { return m_connecting; }

    void fillIn();
    QCoro::Task<> testAndAdd();

signals:
    // Test and add succeeded: the service is saved and connected.
    void added();
    void closeRequested();

private:
    void showForm();
    void refresh();

    QPointer<AppModel> m_model;
    connections::AddServiceForm m_form;
    bool m_connecting = false;
    QString m_errorMessage;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_address = nullptr;
    QLabel *m_sameAddress = nullptr;
    QComboBox *m_kind = nullptr;
    QWidget *m_keyPart = nullptr;
    QLineEdit *m_key = nullptr;
    QWidget *m_headerPart = nullptr;
    QLineEdit *m_headerName = nullptr;
    QLineEdit *m_headerPrefix = nullptr;
    QWidget *m_basicPart = nullptr;
    QLineEdit *m_username = nullptr;
    QLineEdit *m_password = nullptr;
    QWidget *m_oauthPart = nullptr;
    QLineEdit *m_clientID = nullptr;
    QLineEdit *m_clientMetadata = nullptr;
    QPlainTextEdit *m_paste = nullptr;
    QPushButton *m_fillIn = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_add = nullptr;
};

// Every service the program knows, one row each, under "Creative engines", with the configuration's refresh and,
// where the configuration allows services of one's own, "Add service".
class ProviderManagerView final : public QWidget {
    Q_OBJECT

public:
    explicit ProviderManagerView(AppModel &model, QWidget *parent = nullptr);

    [[nodiscard]] std::vector<ProviderRow *> rows() const;
    [[nodiscard]] QPushButton *addButton() const { return m_add; }
    [[nodiscard]] QToolButton *refreshButton() const { return m_refresh; }

signals:
    void closeRequested();

private:
    void rebuild();
    void refresh();

    QPointer<AppModel> m_model;
    QVBoxLayout *m_list = nullptr;
    QPushButton *m_add = nullptr;
    QToolButton *m_refresh = nullptr;
    std::vector<QUuid> m_shown;
};

} // namespace tessary
