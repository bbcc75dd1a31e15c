#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>

namespace tessary {

class AppModel;

// The one-time question whether usage statistics may be shared: a window-modal alert over `window`, shown while
// the person is signed in and the question is pending, closed only by an answer ("Share" or "Don't share", the
// latter also for Escape). It waits while the first-film introduction is shown, so that one thing at a time asks
// for an answer. Looked at again whenever the welcome or the introduction changes and after every answer.
class UsageConsentQuestion final : public QObject {
    Q_OBJECT

public:
    UsageConsentQuestion(QWidget *window, AppModel *model, std::function<bool()> pending,
        std::function<void(bool share)> answer);
    ~UsageConsentQuestion() override;

    // Shows or hides the alert as the state says.
    void update();
    [[nodiscard]] QMessageBox *alert() const { return m_alert; }
    [[nodiscard]] QAbstractButton *shareButton() const;
    [[nodiscard]] QAbstractButton *declineButton() const;

signals:
    // The person answered; the alert is on its way out.
    void answered();

private:
    QPointer<QWidget> m_window;
    QPointer<AppModel> m_model;
    std::function<bool()> m_pending;
    std::function<void(bool)> m_answer;
    QPointer<QMessageBox> m_alert;
    QPointer<QAbstractButton> m_share;
    QPointer<QAbstractButton> m_decline;
};

} // namespace tessary
