#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/create/screen/CreateQuotes.h"
#include "Tessary/create/screen/CreateRules.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/QueuedRefresh.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QMessageBox>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QLineEdit;

class QPlainTextEdit;
class QSpinBox;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace tessary {

class ComposerCard;
class PromptSpotlight;

class AppModel;
class ChipButton;
class Credits;
class FlowLayout;
class TessaryButton;
class KeptCallLinks;

// The Create button's face: a busy spinner mark and the label in semibold 13 px white, padded 18 px, at least
// 132 × 42, on the accent (the system green for a free relaxed run) as a rounded rectangle of radius 12; drawn at
// 38 % when disabled.
class CreateButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit CreateButton(QWidget *parent = nullptr);

    void setFree(bool free);
    [[nodiscard]] bool isFree() const { return m_free; }
    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_free = false;
    bool m_busy = false;
};

// Whether the account can buy credits on a pricing page.
[[nodiscard]] bool createHasPricingPage(const Credits *credits);
// What a Create button shows and a press decides on: the model's run and draft, the price of `key` in `quotes`.
[[nodiscard]] CreateButtonInputs createButtonInputs(const AppModel &model, const CreateQuotes &quotes, const QString &key);

// What the run's line of a creation view says: the model's run, kept calls and saved work of `page`'s kind;
// `failureDismissed`: the draft changed since the failure showed.
[[nodiscard]] RunLineInputs createRunLineInputs(const AppModel &model, CreationKind page, bool failureDismissed);

// Every start from a Create button (the Create screen's and the studio composer's): the buy-credits detour
// (`afterPurchase` runs once the purchase is done; nothing starts by itself), else the run with the price shown on
// the button. While a paid call of the same work waits for its lost answer, it asks first whether to check on it.
class CreateStart final : public QObject {
    Q_OBJECT

public:
    CreateStart(AppModel &model, QWidget *owner);

    // `inputsNow` reads the button's inputs (again when the question is answered); `beforeStart` runs just before
    // the run starts.
    void submit(std::function<CreateButtonInputs()> inputsNow, std::function<void()> afterPurchase,
        std::function<void()> beforeStart = {});
    // "A paid request may already be running. Check on it first?" while it is open.
    [[nodiscard]] QMessageBox *question() const { return m_question; }

private:
    [[nodiscard]] QString text(const char *key) const;

    QPointer<AppModel> m_model;
    QWidget *m_owner;
    QPointer<QMessageBox> m_question;
};

// The shots of a multi-shot clip: one line per shot (its number, its text, its seconds from 3 to 15 and a remove
// button while more than two are left), "Add shot" while fewer than the engine's most are there (enabled while a
// 3 s shot still fits in 15 s) and the running total, red above 15 s. It writes the draft's shots through the model.
class VideoShotsEditor final : public QWidget {
    Q_OBJECT

public:
    VideoShotsEditor(AppModel &model, QWidget *parent = nullptr);

    // Shows the draft's shots with `maximum` as the engine's most.
    void showShots(const std::vector<VideoShot> &shots, qint64 maximum);

    [[nodiscard]] QList<QLineEdit *> promptFields() const;
    [[nodiscard]] QList<QSpinBox *> secondsFields() const;
    [[nodiscard]] QList<QToolButton *> removeButtons() const;
    [[nodiscard]] QToolButton *addButton() const { return m_add; }
    [[nodiscard]] QLabel *totalLabel() const { return m_total; }

private:
    void edit(const std::function<std::vector<VideoShot>(std::vector<VideoShot>)> &change);
    void rebuildRows(const std::vector<VideoShot> &shots);

    QPointer<AppModel> m_model;
    QVBoxLayout *m_rows;
    QToolButton *m_add;
    QLabel *m_total;
    std::vector<QUuid> m_shown;
    qint64 m_maximum = 2;
};

// Leads where a failure is fixed: the credit purchase, the spending limit in the settings window, the activity
// destination, or the provider manager.
void performFailureAction(AppModel &model, FailureAction action);

// "Notifications are off, so we can't tell you when it is ready." with "Turn on" (the program's notification
// settings) and a close button that keeps it closed for good. Hidden until its owner shows it.
class NotificationsOffNote final : public QWidget {
    Q_OBJECT

public:
    explicit NotificationsOffNote(AppModel &model, QWidget *parent = nullptr);
    [[nodiscard]] QAbstractButton *turnOnButton() const { return m_turnOn; }
    [[nodiscard]] QAbstractButton *closeButton() const { return m_close; }
    // Whether the note is due (`pendingOfKind`: work of the page's kind is being made; see showsNotificationsOffNote).
    [[nodiscard]] static bool applies(const AppModel &model, bool pendingOfKind);

Q_SIGNALS:
    void closed();

private:
    QPointer<AppModel> m_model;
    QAbstractButton *m_turnOn = nullptr;
    QAbstractButton *m_close = nullptr;
};

// The making controls of a creation page: the prompt (a plain text field), the shot editor in
// its place for a multi-shot clip, the music options the engine's schema names, the row of setting chips (engine,
// shape, size, the engine's extra choices, length, single or multi-shot, visibility, relaxed queue, instrumental),
// the draft's problem, the "Price unknown" notice and the Create button with the quoted price. It keeps no setting
// of its own: every chip reads and writes the model's draft (an engine through the runs' selectSource), and the
// price of the current settings key comes from its CreateQuotes. A priced press goes to the runs' start, whose
// quote confirmation asks before anything is charged; a press short of credits goes to the credit purchase first
// and comes back only to a fresh price.
class CreateControls final : public QWidget {
    Q_OBJECT

public:
    // `quotes`: where prices come from (none: the program's shared cache, CreateQuotes::shared).
    CreateControls(AppModel &model, CreationKind page, QWidget *parent = nullptr,
        std::optional<CreateQuotes::Services> quotes = std::nullopt);

    [[nodiscard]] CreationKind page() const { return m_page; }
    [[nodiscard]] CreateQuotes &quotes() const { return *m_quotes; }
    [[nodiscard]] QString settingsKeyNow() const;
    [[nodiscard]] CreateButtonInputs buttonInputs() const;
    // Every start from this page: the buy-credits detour, or the run with the price shown on the button. While a
    // paid call of the same work waits for its lost answer, the page asks first whether to check on it.
    void submit();
    // A page whose own form edits the prompt and the music options (the music page) keeps only the chips, the
    // notices and the Create button here.
    void setFieldsElsewhere(bool elsewhere);
    // The run's progress, failure and notifications note are shown by the page (the music page's run panel).
    void setRunShownElsewhere(bool elsewhere);
    [[nodiscard]] bool fieldsElsewhere() const { return m_fieldsElsewhere; }
    // The page shows a video engine's inputs in a panel of their own: while the engine takes such inputs, the
    // paperclip and the strip of plain attachments give way to it.
    void setVideoInputsElsewhere(bool elsewhere);
    // A chip of another folder placed among the row's chips after the length; it keeps its own visibility.
    void setSoundChip(QWidget *chip);
    [[nodiscard]] QWidget *soundChip() const { return m_soundChip; }

    [[nodiscard]] CreateButton *createButton() const { return m_create; }
    [[nodiscard]] QPlainTextEdit *promptField() const { return m_prompt; }
    // The rounded card of the Image and Video pages' prompt box (none on the other pages) and its spotlight, made
    // once the card was first shown.
    [[nodiscard]] ComposerCard *card() const { return m_card; }
    [[nodiscard]] PromptSpotlight *spotlight() const { return m_spotlight; }
    [[nodiscard]] ChipButton *engineChip() const { return m_engine; }
    [[nodiscard]] ChipButton *shapeChip() const { return m_shape; }
    [[nodiscard]] ChipButton *sizeChip() const { return m_size; }
    [[nodiscard]] const QList<ChipButton *> &optionChips() const { return m_optionChips; }
    [[nodiscard]] ChipButton *lengthChip() const { return m_length; }
    [[nodiscard]] ChipButton *shotModeChip() const { return m_shotMode; }
    [[nodiscard]] ChipButton *visibilityChip() const { return m_visibility; }
    [[nodiscard]] ChipButton *relaxedChip() const { return m_relaxed; }
    [[nodiscard]] ChipButton *instrumentalChip() const { return m_instrumental; }
    [[nodiscard]] QWidget *musicPanel() const { return m_musicPanel; }
    [[nodiscard]] QLineEdit *styleField() const { return m_style; }
    [[nodiscard]] QWidget *voiceRow() const { return m_voiceRow; }
    [[nodiscard]] const QList<ChipButton *> &voiceButtons() const { return m_voiceButtons; }
    [[nodiscard]] QToolButton *lyricsToggle() const { return m_lyricsToggle; }
    [[nodiscard]] QPlainTextEdit *lyricsField() const { return m_lyrics; }
    [[nodiscard]] VideoShotsEditor *shotsEditor() const { return m_shots; }
    [[nodiscard]] QWidget *priceNotice() const { return m_notice; }
    [[nodiscard]] QAbstractButton *retryButton() const { return m_retry; }
    [[nodiscard]] QLabel *problemLabel() const { return m_problem; }
    // The count of the longest prompt field's characters once it nears the limit.
    [[nodiscard]] QLabel *promptCountLabel() const { return m_promptCount; }
    [[nodiscard]] QLabel *priceNoticeLabel() const { return m_noticeText; }
    [[nodiscard]] QLabel *priceNoticeDetail() const { return m_noticeDetail; }
    // The run's line (its state, its failure or a lost answer) with Check again.
    [[nodiscard]] QWidget *runLine() const { return m_runLine; }
    // "Notifications are off, so we can't tell you when it is ready." with Turn on and Close, while work of the
    // page's kind is made and the desktop refuses the program's notices.
    [[nodiscard]] QWidget *notificationsOffNote() const { return m_notificationsNote; }
    [[nodiscard]] QAbstractButton *notificationsTurnOnButton() const { return m_notificationsTurnOn; }
    [[nodiscard]] QAbstractButton *notificationsCloseButton() const { return m_notificationsClose; }
    [[nodiscard]] QLabel *runLineLabel() const { return m_runText; }
    [[nodiscard]] QAbstractButton *checkAgainButton() const { return m_checkAgain; }
    // "Look in My work" and "Put away" over a kept call that is never sent again.
    [[nodiscard]] KeptCallLinks *keptCallLinks() const { return m_keptCallLinks; }
    // A failure's detail line and the button that leads where it is fixed (buy credits, the spending limit, the
    // activity destination, the provider manager).
    [[nodiscard]] QLabel *runLineDetail() const { return m_runDetail; }
    [[nodiscard]] TessaryButton *failureActionButton() const { return m_failureAction; }
    // The attach button, the strip of attached files (one chip each, its remove button named
    // "CreateControls.attachment.remove") and the line naming files that were not attached.
    [[nodiscard]] QToolButton *attachButton() const { return m_attach; }
    [[nodiscard]] QWidget *attachmentStrip() const { return m_strip; }
    [[nodiscard]] QList<QWidget *> attachmentChips() const;
    [[nodiscard]] QLabel *attachProblemLabel() const { return m_attachProblem; }
    // Judges the files by their contents (off the main thread), attaches those the page takes (one call each, with
    // the page's attach role) and names the others with why; attachmentsJudged follows.
    void attachFiles(const QList<QUrl> &urls);
    // Whether dropped or chosen files are still being judged.
    [[nodiscard]] bool judgingAttachments() const { return m_judgingAttachments > 0; }
    // The file panel for pictures (and clips on the clip page); the chosen files are attached.
    QCoro::Task<> chooseAttachments();
    // The improve button (pictures and clips), the line the last improvement left, and whether one runs.
    [[nodiscard]] QToolButton *improveButton() const { return m_improve; }
    [[nodiscard]] QLabel *improveNoteLabel() const { return m_improveNote; }
    [[nodiscard]] bool isImproving() const { return m_improving; }
    // Sends the prompt to be rewritten for the page's kind; the answer replaces the prompt only while the person has
    // not changed it meanwhile. A priced improvement is paid under the spend rule or after `improvementConfirmer`.
    QCoro::Task<> improvePrompt();
    // The improvement road's answer handed to its follower from elsewhere (Activity): this page's prompt takes it as
    // after its own Check again (only while its words are the ones sent, or blank), and says what was charged.
    void takeImprovement(const ConfirmedCallReceipt &sent, const std::optional<JSONValue::Object> &answer);
    // Asks before a priced improvement is paid (true: pay); none: a question on this page.
    GenerationRuns::ImprovementConfirmer improvementConfirmer;
    // "A paid request may already be running. Check on it first?" while it is open.
    [[nodiscard]] QMessageBox *keptCallQuestion() const { return m_start->question(); }

Q_SIGNALS:
    // Files given to attachFiles were judged: the accepted ones are attached, the others named.
    void attachmentsJudged();

protected:
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildControlRow();
    void buildRunLine(QVBoxLayout *column);
    void refreshRunLine();
    void buildNotificationsNote(QVBoxLayout *column);
    void refreshNotificationsNote();
    void fixFailure();
    void refreshImprove();
    void refreshAttachments();
    void fitPromptHeight();
    void takeRequests();
    [[nodiscard]] ReferenceRole attachRole() const;
    [[nodiscard]] QCoro::Task<bool> askToPayImprovement(double credits);
    void buildMusicPanel(QVBoxLayout *column);
    void scheduleRefresh();
    void refresh();
    void refreshChips(const SettingControls &controls);
    void refreshOptionChips(const SettingControls &controls);
    void refreshMusic();
    // Whether the model's draft is this page's own (a page whose draft is not in place prices, edits and sends
    // nothing).
    [[nodiscard]] bool showsOwnDraft() const;
    void editDraft(const std::function<void(GenerationDraft &)> &change);
    [[nodiscard]] QString text(const char *key) const;
    [[nodiscard]] QList<PopoverMenuItem> engineItems() const;
    [[nodiscard]] QList<PopoverMenuItem> shapeItems() const;
    [[nodiscard]] QList<PopoverMenuItem> sizeItems() const;
    [[nodiscard]] QList<PopoverMenuItem> optionItems(const QString &fieldName) const;
    [[nodiscard]] QList<PopoverMenuItem> lengthItems() const;
    [[nodiscard]] QList<PopoverMenuItem> shotModeItems() const;
    [[nodiscard]] bool hasPricingPage() const;
    // After a purchase: the button shows a fresh price (the balance changed, so the prices went); nothing starts.
    void afterPurchase();

    QPointer<AppModel> m_model;
    QPointer<GenerationRuns> m_runs;
    QPointer<Credits> m_credits;
    CreationKind m_page;
    CreateQuotes *m_quotes;
    CreateStart *m_start;
    QueuedRefresh m_queuedRefresh{this, [this] { refresh(); }};
    bool m_fieldsElsewhere = false;
    bool m_runElsewhere = false;
    bool m_videoInputsElsewhere = false;

    QPlainTextEdit *m_prompt;
    ComposerCard *m_card = nullptr;
    PromptSpotlight *m_spotlight = nullptr;
    VideoShotsEditor *m_shots;
    QWidget *m_musicPanel = nullptr;
    QLineEdit *m_style = nullptr;
    QWidget *m_voiceRow = nullptr;
    QList<ChipButton *> m_voiceButtons;
    QToolButton *m_lyricsToggle = nullptr;
    QPlainTextEdit *m_lyrics = nullptr;
    QLabel *m_lyricsNote = nullptr;
    QWidget *m_row;
    FlowLayout *m_flow;
    ChipButton *m_engine;
    ChipButton *m_shape;
    ChipButton *m_size;
    QList<ChipButton *> m_optionChips;
    QStringList m_optionNames;
    ChipButton *m_length;
    ChipButton *m_shotMode;
    ChipButton *m_visibility;
    ChipButton *m_relaxed;
    ChipButton *m_instrumental;
    QPointer<QWidget> m_soundChip;
    QLabel *m_problem;
    QLabel *m_promptCount;
    QWidget *m_runLine = nullptr;
    QWidget *m_notificationsNote = nullptr;
    QAbstractButton *m_notificationsTurnOn = nullptr;
    QAbstractButton *m_notificationsClose = nullptr;
    QLabel *m_runMark = nullptr;
    QLabel *m_runText = nullptr;
    QAbstractButton *m_checkAgain = nullptr;
    // The kept call the run line's Check again stands for.
    std::optional<QUuid> m_checkAgainCallID;
    KeptCallLinks *m_keptCallLinks = nullptr;
    QLabel *m_runDetail = nullptr;
    TessaryButton *m_failureAction = nullptr;
    QToolButton *m_improve = nullptr;
    QToolButton *m_attach = nullptr;
    QWidget *m_strip = nullptr;
    QHBoxLayout *m_stripRow = nullptr;
    QLabel *m_attachCounter = nullptr;
    std::vector<QUuid> m_shownReferences;
    QLabel *m_attachProblem = nullptr;
    bool m_choosing = false;
    int m_judgingAttachments = 0;
    QLabel *m_improveNote = nullptr;
    bool m_improving = false;
    std::optional<FailureAction> m_shownFailureAction;
    QTimer *m_tick = nullptr;
    // The draft when the failure now shown first showed: a change of the draft takes the failure off the line.
    std::optional<GenerationDraft> m_failureDraft;
    QWidget *m_notice;
    QLabel *m_noticeText = nullptr;
    QLabel *m_noticeDetail = nullptr;
    QAbstractButton *m_retry;
    CreateButton *m_create;
};

} // namespace tessary
