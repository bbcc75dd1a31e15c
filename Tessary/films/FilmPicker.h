#pragma once

#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storychat/StoryChatValues.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class AppModel;
class FilmRowButton;
class FilmsLoadFailure;
class StoryChatLists;

// Every loaded film, found by its title and grouped by its last change into "This week" and "Earlier" (hidden
// films included), with "More films" while the service has another page. Return in the search field opens the
// first film of This week, else of Earlier; Down moves from the field to the rows. A chosen film goes to `open`.
// The picker loads nothing on its own but the further pages it is asked for. Main thread only.
class FilmPicker final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 296;
    static constexpr int kListMaximumHeight = 420;

    FilmPicker(AppModel *model, std::optional<QString> selectedID,
        std::function<void(const StoryChatConversation &film)> open, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    // The rows shown, in order (This week first), and the groups' headings while they show.
    [[nodiscard]] const std::vector<FilmRowButton *> &rows() const { return m_rows; }
    [[nodiscard]] QLabel *recentHeading() const { return m_recentHeading; }
    [[nodiscard]] QLabel *olderHeading() const { return m_olderHeading; }
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }
    [[nodiscard]] QPushButton *moreButton() const { return m_more; }
    // Why the last "More films" found nothing more; hidden otherwise.
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    // Shown instead of the empty state while the first page of films could not be read.
    [[nodiscard]] FilmsLoadFailure *loadFailure() const { return m_loadFailure; }

    // Opens what Return would open.
    void openFirst();
    // Asks the model for the next page of films.
    void loadMore();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void retranslate();
    [[nodiscard]] StoryChatConversation::Matches matches() const;
    [[nodiscard]] QString text(const QString &key) const;
    [[nodiscard]] QString text(const char *key) const;
    void addRow(const StoryChatConversation &film);

    QPointer<AppModel> m_model;
    QPointer<StoryChatLists> m_lists;
    std::optional<QString> m_selectedID;
    std::function<void(const StoryChatConversation &film)> m_open;
    QWidget *m_searchRow;
    QLineEdit *m_search;
    QScrollArea *m_scroll;
    QVBoxLayout *m_list;
    QLabel *m_recentHeading;
    QLabel *m_olderHeading;
    std::vector<FilmRowButton *> m_rows;
    QLabel *m_empty;
    QPushButton *m_more;
    QLabel *m_failure;
    FilmsLoadFailure *m_loadFailure;
    TaskSlot m_moreSlot;
};

} // namespace tessary
