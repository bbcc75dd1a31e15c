#pragma once

#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardSubmitRules.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QMessageBox;
class QPushButton;

namespace tessary {

class AppModel;
class NewStoryboardState;
class PaidCall;
class TessaryButton;

// The wizard's foot: the error of the last creation, the create button with the script model's price (enabled once
// the form may be sent), which asks "Write the script?" before anything is charged, and the free secondary way (a
// project without a script) when the form offers one. A created film opens at its script review, and the draft
// starts again from the defaults. A priced creation whose answer was lost stays held (also across a quit): the
// create button becomes Check again (the same call, nothing asked or charged anew), with "Make another · charged
// again" beside it.
class NewStoryboardFoot final : public QWidget {
    Q_OBJECT

public:
    NewStoryboardFoot(AppModel &model, NewStoryboardState &state, QWidget *parent = nullptr);

    [[nodiscard]] TessaryButton *createButton() const { return m_create; }
    [[nodiscard]] TessaryButton *secondaryButton() const { return m_secondary; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    // Shown while a lost creation is held: lets it go and asks for a new, charged one.
    [[nodiscard]] TessaryButton *makeAnotherButton() const { return m_makeAnother; }
    // Shown beside a refusal for want of credits.
    [[nodiscard]] QPushButton *getCreditsButton() const { return m_getCredits; }
    [[nodiscard]] const PaidCall &paidCall() const { return *m_paid; }
    [[nodiscard]] bool isSubmitting() const { return m_submitting; }
    // The open "Write the script?" question, or none.
    [[nodiscard]] QMessageBox *confirmation() const { return m_confirmation; }

    // The create button's action: asks to confirm (never sends anything that starts work by itself). Where the
    // service can be asked the price first, it is, and its quote is the one question; the question of the script's
    // writing comes only where it names none.
    void askToWriteTheScript();
    // Sends the form (the secondary way with its extra arguments).
    void submit(std::optional<JSONValue::Object> extra);
    // Lets the held lost creation go (its receipt stays in Activity) and asks for a new one.
    void makeAnother();

signals:
    // A film was made and opened.
    void created();

private:
    QCoro::Task<> create(JSONValue::Object arguments, std::optional<JSONValue::Object> extra);
    QCoro::Task<bool> confirmQuote(double credits);
    // The "Write the script?" question with the script model's price, open; its "Write the script" button.
    QPushButton *openScriptQuestion();
    // That question, answered: true for "Write the script".
    QCoro::Task<bool> askToWriteUnpriced();
    void sync();

    QPointer<AppModel> m_model;
    QPointer<NewStoryboardState> m_state;
    QLabel *m_error = nullptr;
    TessaryButton *m_create = nullptr;
    TessaryButton *m_secondary = nullptr;
    TessaryButton *m_makeAnother = nullptr;
    QPushButton *m_getCredits = nullptr;
    PaidCall *m_paid = nullptr;
    QPointer<QMessageBox> m_confirmation;
    std::optional<QString> m_localError;
    bool m_submitting = false;
    CreationOperationIDs m_operations;
    TaskSlot m_creating;
};

} // namespace tessary
