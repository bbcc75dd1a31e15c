#include "Tessary/app/UsageConsentQuestion.h"

#include "Tessary/model/AppModel.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace tessary {

UsageConsentQuestion::UsageConsentQuestion(QWidget *window, AppModel *model, std::function<bool()> pending,
    std::function<void(bool share)> answer)
    : QObject(window)
    , m_window(window)
    , m_model(model)
    , m_pending(std::move(pending))
    , m_answer(std::move(answer))
{
    if (m_model)
        connect(m_model, &AppModel::welcomeChanged, this, &UsageConsentQuestion::update);
}

UsageConsentQuestion::~UsageConsentQuestion()
{
    delete m_alert.data();
}

QAbstractButton *UsageConsentQuestion::shareButton() const
{
    return m_share;
}

QAbstractButton *UsageConsentQuestion::declineButton() const
{
    return m_decline;
}

void UsageConsentQuestion::update()
{
    // One question at a time: the first-film introduction, which lies over the whole window, comes first.
    const bool wanted = m_model && !m_model->requiresWelcome() && !m_model->showsFirstFilmIntro() && m_pending
        && m_pending();
    if (!wanted) {
        // Forgotten at once, so that the question can come back before the event loop has deleted this alert.
        if (m_alert) {
            m_alert->hide();
            m_alert->deleteLater();
            m_alert = nullptr;
        }
        return;
    }
    // A window not on screen yet asks when it shows (the root calls update() then).
    if (m_alert || !m_window || !m_window->isVisible())
        return;
    const auto localized = [this](const char *key) { return m_model->localized(QString::fromUtf8(key)); };
    m_alert = new QMessageBox(m_window);
    m_alert->setObjectName(QStringLiteral("usageConsent"));
    m_alert->setWindowModality(Qt::WindowModal);
    m_alert->setText(localized("Help improve Vemaris?"));
    m_alert->setInformativeText(localized(
        "Share usage statistics with Vemaris: which screens you open, what was quoted, started or failed, which link "
        "you downloaded the app from, and the app and Linux versions. They are tied to your account so we can fix "
        "problems and see what works. Never your prompts, files or links. You can change this in Settings."));
    m_share = m_alert->addButton(localized("Share"), QMessageBox::AcceptRole);
    m_decline = m_alert->addButton(localized("Don't share"), QMessageBox::RejectRole);
    m_alert->setDefaultButton(qobject_cast<QPushButton *>(m_share.data()));
    m_alert->setEscapeButton(m_decline);
    connect(m_alert, &QMessageBox::buttonClicked, this, [this](QAbstractButton *button) {
        const bool share = button == m_share;
        if (m_alert)
            m_alert->deleteLater();
        m_alert = nullptr;
        if (m_answer)
            m_answer(share);
        update();
        emit answered();
    });
    // The keyboard on the default answer, where the screen draws it: a screen reader reads the focused button. The row
    // of answers hands its focus on to a button of its own and would read as focused too, a panel without a name.
    if (auto *answers = m_alert->findChild<QDialogButtonBox *>())
        answers->setFocusProxy(nullptr);
    m_alert->open();
    if (m_share)
        m_share->setFocus(Qt::OtherFocusReason);
}

} // namespace tessary
