#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace tessary {

class SpinnerView;
class StoryChatSession;
class StoryChatWorkspaceState;
class TessaryButton;

// Which parts of the request status show for the session as it stands: the status line with its spinner while the
// request runs and Stop once the service started a turn for it, and, when it does not run, "Open chat to review"
// for a result to review and "Close completed request" (an ended request) or "Resume checking" (one to follow), which
// reads "Check again" while the request's paid message is held lost, with "Make another" beside it.
struct RequestStatusParts {
    bool shown = false;
    bool spinner = false;
    bool stop = false;
    bool review = false;
    bool close = false;
    bool resume = false;
    bool checkAgain = false;
    bool operator==(const RequestStatusParts &) const = default;

    [[nodiscard]] static RequestStatusParts of(const StoryChatSession &session);
};

// The request bar's status of the director's request above the composer: the session's warning, its status line,
// the reply as it is written (four lines at most), its error in coral and the buttons of RequestStatusParts. Stop asks
// the service to end the turn; Close of a request to review asks first ("Have you reviewed the result?").
class StoryChatRequestStatus final : public QWidget {
    Q_OBJECT

public:
    explicit StoryChatRequestStatus(StoryChatWorkspaceState &state, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *statusLabel() const { return m_status; }
    [[nodiscard]] QLabel *partialLabel() const { return m_partial; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] QLabel *warningLabel() const { return m_warning; }
    [[nodiscard]] TessaryButton *stopButton() const { return m_stop; }
    [[nodiscard]] TessaryButton *reviewButton() const { return m_review; }
    [[nodiscard]] TessaryButton *closeOrResumeButton() const { return m_closeOrResume; }
    [[nodiscard]] TessaryButton *makeAnotherButton() const { return m_makeAnother; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void retranslate();
    void restyle();
    void closeOrResume();
    QCoro::Task<> confirmReviewed();
    QCoro::Task<> openChatToReview();

    QPointer<StoryChatWorkspaceState> m_state;
    QLabel *m_warning;
    QWidget *m_line;
    SpinnerView *m_spinner;
    QLabel *m_status;
    TessaryButton *m_stop;
    QLabel *m_partial;
    QLabel *m_error;
    QWidget *m_buttons;
    TessaryButton *m_review;
    TessaryButton *m_closeOrResume;
    TessaryButton *m_makeAnother;
};

} // namespace tessary
