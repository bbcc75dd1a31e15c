#pragma once

#include "Tessary/create/welcome/WelcomeBackdrop.h"
#include "Tessary/create/welcome/WelcomeRules.h"
#include "Tessary/ui/SheetDialog.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class ManagedAccountSignIn;
class ProviderConnections;
class SignInField;
class TessaryButton;
class WelcomeGlass;
class WelcomeLanguageButton;
class WelcomeSpinner;

// The screen through which a person signs in to the account of a managed provider: over the welcome backdrop, a
// glass card with the wordmark and "Turn your ideas into films.", then the step on show — "Continue with Google",
// "or" and the e-mail; or the password of the account (with "Forgot password?"), or a new account's password —
// the status row while the account signs in and the workspace connects (with Cancel while the browser is out), the
// failure block (the mapped text, "Contact support" for the generic one, "Try connecting again" when there is
// something to retry with) and the terms line; the language picker in the bottom right corner when offered. It
// never talks to the network itself: every action is an operation of the sign-in feature, and what it shows of
// the sign-in follows the model's published state for its provider. The password field is emptied at submit.
class WelcomeSignInView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCardWidth = 348;

    WelcomeSignInView(AppModel &model, QUuid providerID, bool offersLanguagePicker,
        WelcomeBackdrop::Services backdropServices = {}, QWidget *parent = nullptr);
    ~WelcomeSignInView() override;

    // The provider a welcome signs in to: the selected one, else the first of the list (none without providers).
    [[nodiscard]] static QUuid welcomeProvider(const AppModel &model);

    [[nodiscard]] QUuid providerID() const { return m_providerID; }
    [[nodiscard]] WelcomeStep step() const { return m_step; }
    [[nodiscard]] bool isChecking() const { return m_checking; }
    [[nodiscard]] const std::optional<QString> &stepError() const { return m_stepError; }
    [[nodiscard]] bool isResetting() const { return m_resetSheet != nullptr; }

    // Derived from the model each time.
    [[nodiscard]] bool isConnecting() const;
    [[nodiscard]] bool isSignedIn() const;
    [[nodiscard]] bool googleOffered() const;
    [[nodiscard]] std::optional<QString> connectionErrorText() const;

    // The actions of the screen's buttons and Return.
    void continueWithEmail();
    void submitPassword();
    void signInWithGoogle();
    void cancelBrowserSignIn();
    void changeEmail();
    void retryConnection();
    void signInAnotherWay();
    void showPasswordReset();

    // Parts, for tests and the gallery.
    [[nodiscard]] WelcomeBackdrop *backdrop() const { return m_backdrop; }
    [[nodiscard]] QLineEdit *emailField() const { return m_email; }
    [[nodiscard]] QLineEdit *passwordField() const { return m_password; }
    [[nodiscard]] TessaryButton *continueButton() const { return m_continue; }
    [[nodiscard]] TessaryButton *googleButton() const { return m_google; }
    [[nodiscard]] TessaryButton *submitButton() const { return m_submit; }
    [[nodiscard]] TessaryButton *retryButton() const { return m_retry; }
    [[nodiscard]] QWidget *googleSection() const { return m_googleSection; }
    [[nodiscard]] QWidget *emailForm() const { return m_emailForm; }
    [[nodiscard]] QWidget *passwordForm() const { return m_passwordForm; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] QLabel *supportLink() const { return m_support; }
    [[nodiscard]] QLabel *statusLabel() const { return m_statusText; }
    [[nodiscard]] QWidget *statusRow() const { return m_statusRow; }
    [[nodiscard]] TessaryButton *cancelBrowserButton() const { return m_cancelBrowser; }
    [[nodiscard]] QLabel *termsLine() const { return m_terms; }
    [[nodiscard]] WelcomeLanguageButton *languageButton() const { return m_language; }
    [[nodiscard]] QWidget *card() const;

    [[nodiscard]] QSize sizeHint() const override { return {720, 760}; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildCard();
    QWidget *buildEmailStep();
    QWidget *buildPasswordStep();
    QWidget *buildStatusAndFailure(QVBoxLayout *section);
    void refresh();
    void retranslate();
    void setStep(WelcomeStep step);
    void placeLanguagePicker();
    void openLink(const QUrl &url) const;
    [[nodiscard]] bool isBrowserWaiting() const;
    [[nodiscard]] bool freeChatOffered() const;

    QCoro::Task<> checkEmail(QString email);

    QPointer<AppModel> m_model;
    QPointer<ManagedAccountSignIn> m_signIn;
    QPointer<ProviderConnections> m_connections;
    QUuid m_providerID;
    bool m_offersLanguagePicker;

    WelcomeStep m_step = WelcomeStep::email;
    bool m_checking = false;
    std::optional<QString> m_stepError;
    bool m_alternateSignIn = false;
    QPointer<SheetDialog> m_resetSheet;

    WelcomeBackdrop *m_backdrop;
    QScrollArea *m_scroll;
    WelcomeGlass *m_card = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_freeChat = nullptr;
    QLabel *m_freeChatText = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QWidget *m_googleSection = nullptr;
    TessaryButton *m_google = nullptr;
    QLabel *m_googleText = nullptr;
    QLabel *m_or = nullptr;
    QWidget *m_emailForm = nullptr;
    SignInField *m_emailField = nullptr;
    QLineEdit *m_email = nullptr;
    QLabel *m_emailError = nullptr;
    TessaryButton *m_continue = nullptr;
    WelcomeSpinner *m_checkingSpinner = nullptr;
    QLabel *m_continueText = nullptr;
    QWidget *m_passwordForm = nullptr;
    QLabel *m_shownEmail = nullptr;
    QToolButton *m_change = nullptr;
    QLabel *m_createTitle = nullptr;
    QLabel *m_createHint = nullptr;
    QLineEdit *m_password = nullptr;
    QToolButton *m_showPassword = nullptr;
    QLabel *m_passwordError = nullptr;
    TessaryButton *m_submit = nullptr;
    QWidget *m_forgotRow = nullptr;
    QToolButton *m_forgot = nullptr;
    QWidget *m_statusRow = nullptr;
    QLabel *m_statusText = nullptr;
    TessaryButton *m_cancelBrowser = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_support = nullptr;
    TessaryButton *m_retry = nullptr;
    QToolButton *m_another = nullptr;
    QLabel *m_terms = nullptr;
    QWidget *m_clickCatcher = nullptr;
    WelcomeLanguageButton *m_language = nullptr;
};

} // namespace tessary
