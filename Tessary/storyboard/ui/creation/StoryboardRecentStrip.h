#pragma once

#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/ui/creation/StoryboardRecentState.h"

#include "Tessary/ui/TessaryButton.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace tessary {

class CachedImageView;
class Credits;
class PopoverMenu;
class SheetBinding;
class SpinnerView;
class StoryboardStatusPill;
class TessaryButton;

// One recent storyboard: a 160 px card of the storyboard look with its thumbnail (the poster over a coral-to-violet
// ground, a spinner while it is being copied), title, scene count, status and age, and its menu at the top right
// (the same items as its context menu). A press opens the project.
class StoryboardRecentCard final : public QAbstractButton {
    Q_OBJECT

public:
    StoryboardRecentCard(StoryboardRecentState &state, StoryboardProject project, QWidget *parent = nullptr);

    [[nodiscard]] const StoryboardProject &project() const { return m_project; }
    void setProject(StoryboardProject project);
    // Shows the spinner over the thumbnail while this project is being copied.
    void setCopying(bool copying);
    [[nodiscard]] bool copying() const;
    [[nodiscard]] PopoverMenu *menu() const { return m_menu; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *dateLabel() const { return m_date; }
    // The menu's items, in order: Rename…, Duplicate, Duplicate & Translate…, (divider) Hide from this list.
    [[nodiscard]] QList<struct PopoverMenuItem> menuItems() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void refresh();

    StoryboardRecentState &m_state;
    StoryboardProject m_project;
    CachedImageView *m_thumbnail;
    SpinnerView *m_spinner;
    QLabel *m_title;
    QLabel *m_scenes;
    StoryboardStatusPill *m_status;
    QLabel *m_date;
    PopoverMenu *m_menu;
};

// The strip of recent storyboards under the wizard on the storyboard home: its head ("Recent Storyboards (n)",
// "Show hidden" while some are hidden, Refresh), the row of cards that fetches the next page when its end comes into
// view, the list's loading, failure and empty states, and the last copy's failure. The rename and translate sheets
// open over it.
class StoryboardRecentStrip final : public QWidget {
    Q_OBJECT

public:
    explicit StoryboardRecentStrip(AppModel &model, QWidget *parent = nullptr);

    [[nodiscard]] StoryboardRecentState &state() { return *m_state; }
    [[nodiscard]] QLabel *heading() const { return m_heading; }
    [[nodiscard]] QAbstractButton *showHiddenButton() const { return m_showHidden; }
    [[nodiscard]] QAbstractButton *refreshButton() const { return m_refresh; }
    [[nodiscard]] std::vector<StoryboardRecentCard *> cards() const;
    [[nodiscard]] StoryboardRecentCard *card(const QString &projectID) const;
    [[nodiscard]] QWidget *pagingElement() const { return m_paging; }
    [[nodiscard]] QScrollArea *row() const { return m_row; }
    // The body's text: the list's failure, or "Your storyboards appear here." when nothing is listed.
    [[nodiscard]] QLabel *bodyText() const { return m_bodyText; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    // "Connect", while the list cannot be read because the chosen service is not connected.
    [[nodiscard]] QAbstractButton *connectButton() const { return m_connect; }
    [[nodiscard]] SheetBinding *renameSheet() const { return m_renameSheet; }
    [[nodiscard]] SheetBinding *translateSheet() const { return m_translateSheet; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void sync();
    void pageIfInView();
    [[nodiscard]] QString text(const char *english) const;

    QPointer<AppModel> m_model;
    StoryboardRecentState *m_state;
    QLabel *m_headIcon;
    QLabel *m_heading;
    QAbstractButton *m_showHidden;
    QAbstractButton *m_refresh;
    SpinnerView *m_loading;
    QLabel *m_bodyText;
    QScrollArea *m_row;
    QWidget *m_rowContent;
    QHBoxLayout *m_rowLayout;
    QWidget *m_paging;
    QLabel *m_failure;
    QAbstractButton *m_connect;
    std::map<QString, StoryboardRecentCard *> m_cards;
    SheetBinding *m_renameSheet = nullptr;
    SheetBinding *m_translateSheet = nullptr;
    TaskSlot m_firstLoad;
    TaskSlot m_work;
    qsizetype m_listedCount = -1;
};

// "Rename Storyboard": the title field (Return saves), the failure under it, Cancel and Save (off while busy, for a
// blank title or the current one). `close` ends the sheet.
class StoryboardRenameSheet final : public QWidget {
    Q_OBJECT

public:
    StoryboardRenameSheet(AppModel &model, StoryboardProject project, std::function<void()> close,
        QWidget *parent = nullptr);

    [[nodiscard]] StoryboardRenameState &state() { return *m_state; }
    [[nodiscard]] QLineEdit *field() const { return m_field; }
    [[nodiscard]] QAbstractButton *saveButton() const { return m_save; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }

private:
    void sync();
    void save();

    StoryboardRenameState *m_state;
    std::function<void()> m_close;
    QLineEdit *m_field;
    QLabel *m_error;
    SpinnerView *m_busy;
    TessaryButton *m_save;
    TaskSlot m_saving;
};

// "Duplicate & Translate": the language picker (es-ES first; each change quotes again), the price of the language
// chosen, the run's failure and completion, and Translate, which asks to confirm the price before the paid action
// runs. `close` ends the sheet.
class StoryboardTranslateSheet final : public QWidget {
    Q_OBJECT

public:
    StoryboardTranslateSheet(AppModel &model, StoryboardProject project, std::function<void()> close,
        QWidget *parent = nullptr);

    [[nodiscard]] StoryboardTranslateState &state() { return *m_state; }
    [[nodiscard]] QComboBox *languagePicker() const { return m_languages; }
    [[nodiscard]] QLabel *priceLabel() const { return m_price; }
    [[nodiscard]] QLabel *usuallyLabel() const { return m_usually; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] QLabel *doneLabel() const { return m_done; }
    // Beside a refusal for want of credits, where the account can buy them.
    [[nodiscard]] QAbstractButton *getCreditsButton() const { return m_getCredits; }
    [[nodiscard]] QAbstractButton *translateButton() const { return m_translate; }
    [[nodiscard]] QAbstractButton *cancelButton() const { return m_cancel; }
    // Asks "Translate a copy?" with "Confirm · n cr" and Cancel; the confirmed credits run the action.
    void askToConfirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();

    StoryboardTranslateState *m_state;
    std::function<void()> m_close;
    QComboBox *m_languages;
    QLabel *m_price;
    QLabel *m_usually;
    QLabel *m_error;
    QLabel *m_done;
    QAbstractButton *m_getCredits;
    QPointer<Credits> m_credits;
    SpinnerView *m_busy;
    TessaryButton *m_cancel;
    TessaryButton *m_translate;
    bool m_quotedOnce = false;
    TaskSlot m_quoting;
    TaskSlot m_running;
};

} // namespace tessary
