#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/generation/runs/GenerationRuns.h"

#include <QDBusConnection>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tessary {

class ModelBrowserRow;

class AppModel;
class Credits;
class Defaults;
class FileChooser;

// The four "notify." switches, in the order the page shows them, each on until it is switched off.
inline constexpr const char *kNotificationSettingKeys[] = {"notify.ready", "notify.scenes", "notify.lowCredits",
    "notify.sound"};

// Asks `bus` whether some program owns the desktop's notification service name and answers `done` once, on the
// main thread (false without a connected bus). Never waits on the bus.
void findNotificationService(const QDBusConnection &bus, QObject *context, std::function<void(bool running)> done);

// The "Notifications" tab: the four switches over their settings, and, only when no notification service runs on
// the session bus, a line saying so (asked once, when the page is made).
class NotificationSettingsView final : public QWidget {
    Q_OBJECT

public:
    NotificationSettingsView(std::shared_ptr<Defaults> defaults, const QDBusConnection &bus, QWidget *parent = nullptr);

    [[nodiscard]] QCheckBox *toggle(const QString &key) const;
    // Whether the service was found; none until the bus answered.
    [[nodiscard]] std::optional<bool> serviceRunning() const { return m_running; }
    [[nodiscard]] QWidget *missingServiceRow() const { return m_missing; }

signals:
    void serviceChecked();

private:
    std::shared_ptr<Defaults> m_defaults;
    std::map<QString, QCheckBox *> m_toggles;
    QWidget *m_missing;
    std::optional<bool> m_running;
};

// Why a folder cannot take downloads ("… does not exist", "… cannot be written to"), or none when it can.
[[nodiscard]] std::optional<QString> downloadsFolderProblem(const QString &folder);

// The "Defaults" tab: the engine Create starts on for pictures, videos and music (a kind without choices has no
// row; "Recommended" forgets the choice; a stored engine no choice carries is kept and shown as it is), and the
// folder downloads are saved into, picked with the file chooser and refused with its reason when it cannot be
// written to.
class DefaultsSettingsView final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        // The engines of a kind, as the Create screen offers them.
        std::function<std::vector<ModelChoice>(CreationKind kind)> choices;
        // The titles of the kinds' destinations ("Image", "Video", "Music").
        std::function<QString(CreationKind kind)> title;
        std::function<QString(const char *key)> text;
        // Where the engines are kept ("defaults.model.<Kind>").
        std::shared_ptr<Defaults> engines;
        // Where the downloads folder is kept ("downloads.folder").
        std::shared_ptr<Defaults> folders;
        std::shared_ptr<FileChooser> fileChooser;
    };

    DefaultsSettingsView(Services services, QString folder, QWidget *parent = nullptr);

    // The picker of a kind; none when the kind has no row.
    [[nodiscard]] QComboBox *picker(CreationKind kind) const;
    [[nodiscard]] QString folder() const { return m_folder; }
    [[nodiscard]] QLabel *folderLabel() const { return m_folderLabel; }
    [[nodiscard]] QLabel *folderProblemLabel() const { return m_problem; }
    [[nodiscard]] QPushButton *chooseButton() const { return m_choose; }
    // What "Choose…" runs; the view keeps going while the chooser is open.
    QCoro::Task<> chooseFolder();

signals:
    void folderChanged();

private:
    void showFolder();

    Services m_services;
    QString m_folder;
    std::map<CreationKind, QComboBox *> m_pickers;
    QLabel *m_folderLabel;
    QLabel *m_problem;
    QPushButton *m_choose;
    bool m_choosing = false;
};

// The "General" tab: the title, the interface language row, "Generation settings" (opens the sheet over the main
// window), the usage-statistics switch, the chat model's browser row and "Refresh now", which awaits the model's
// configuration refresh and shows that it runs and how it ended.
class GeneralSettingsView final : public QWidget {
    Q_OBJECT

public:
    // The usage-statistics switch: whether sharing is on, and the person's choice.
    struct Consent {
        std::function<bool()> sharing;
        std::function<void(bool share)> setSharing;
    };

    GeneralSettingsView(AppModel &model, Consent consent, QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *generationSettingsButton() const { return m_generationSettings; }
    [[nodiscard]] QCheckBox *consentToggle() const { return m_consent; }
    [[nodiscard]] QPushButton *refreshButton() const { return m_refresh; }
    [[nodiscard]] QLabel *refreshStatusLabel() const { return m_refreshStatus; }
    [[nodiscard]] int refreshesRunning() const { return m_refreshing; }
    [[nodiscard]] ModelBrowserRow *modelBrowserRow() const { return m_modelBrowser; }
    QCoro::Task<> refreshConfiguration();

signals:
    void refreshFinished();

private:
    void showRefreshStatus();

    QPointer<AppModel> m_model;
    Consent m_consentActions;
    QPushButton *m_generationSettings;
    QCheckBox *m_consent;
    QPushButton *m_refresh;
    QLabel *m_refreshStatus;
    int m_refreshing = 0;
    ModelBrowserRow *m_modelBrowser = nullptr;
};

// The account's "Signed in as" text: the selected provider's e-mail when its profile has one (an empty one
// included), else the profile's display name, else "Not signed in".
[[nodiscard]] QString signedInAsText(const AppModel &model);
// The balance row: "…" without a balance, else "<n> credits" and, when the rate buys whole seconds, " · " and the
// video length.
[[nodiscard]] QString balanceRowText(std::optional<double> balance, std::optional<double> creditsPerSecond,
    const QString &language);

// The "Account" tab: who is signed in, the balance (read again each time the tab is shown), "Buy credits…" while
// there is a pricing page, the spending limit and the spend rules, and "Delete account…" only while the service
// offers the deletion.
class AccountSettingsView final : public QWidget {
    Q_OBJECT

public:
    AccountSettingsView(AppModel &model, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *accountLabel() const { return m_account; }
    [[nodiscard]] QLabel *balanceLabel() const { return m_balance; }
    [[nodiscard]] QPushButton *buyButton() const { return m_buy; }
    [[nodiscard]] QWidget *deletionSection() const { return m_deletion; }
    [[nodiscard]] QPushButton *deleteButton() const { return m_delete; }
    void refresh();

signals:
    // "Delete account…" was pressed: the deletion sheet is to open.
    void deleteAccountRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<AppModel> m_model;
    QPointer<Credits> m_credits;
    QLabel *m_account;
    QLabel *m_balance;
    QPushButton *m_buy;
    QWidget *m_deletion;
    QPushButton *m_delete;
};

} // namespace tessary
