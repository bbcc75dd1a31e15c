#pragma once

#include "Tessary/directors/DirectorBriefRules.h"
#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/directors/LanguageMenu.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class AppModel;

// The languages offered until the service names its own.
[[nodiscard]] const std::vector<FilmLanguageChoice> &builtInFilmLanguages();
// The first of `preferred` (system languages, best first) that a choice has, by its whole code or its base language;
// else the first choice; empty without choices.
[[nodiscard]] QString preferredFilmLanguage(const std::vector<FilmLanguageChoice> &choices, const QStringList &preferred);

// The brief a director gets for a film, in a sheet: the director, the idea, the length in minutes and seconds with
// its price at the account's rate (the fixed lengths and an own length for a commercials director), the format and
// the language; then a review page, and "Open the film" hands the brief over. The brief is kept in the defaults at
// every change (written to disk at most every 500 ms, and when the sheet goes) and comes back the next time; the
// sheet closes when the signed-in account changes.
class DirectorBriefView final : public QWidget {
    Q_OBJECT

public:
    using ProjectCreated = std::function<void(const StoryChatBrief &brief)>;

    DirectorBriefView(AppModel &model, DirectorSelection selection, ProjectCreated onProjectCreated,
        QWidget *parent = nullptr);
    ~DirectorBriefView() override;

    [[nodiscard]] const DirectorBriefDraft &draft() const { return m_draft; }
    [[nodiscard]] bool isReviewing() const { return m_reviewing; }
    [[nodiscard]] bool canOpen() const;
    // Continue on the form, "Open the film" on the review.
    void primaryAction();
    void backToForm();

    [[nodiscard]] QPlainTextEdit *ideaEditor() const { return m_idea; }
    [[nodiscard]] QLineEdit *minutesField() const { return m_minutes; }
    [[nodiscard]] QLineEdit *secondsField() const { return m_seconds; }
    [[nodiscard]] QPushButton *primaryButton() const { return m_primary; }
    [[nodiscard]] QPushButton *formatCard(const QString &ratio) const;
    [[nodiscard]] LanguageMenu *languageMenu() const { return m_language; }
    void chooseLanguage(const QString &code);

    // A commercials director's parts: the fixed lengths and an own one, and the product pictures.
    [[nodiscard]] QPushButton *lengthChip(qint64 seconds) const;
    [[nodiscard]] QLineEdit *ownLengthField() const { return m_ownLength; }
    [[nodiscard]] QPushButton *addPhotosButton() const { return m_addPhotos; }
    [[nodiscard]] QCheckBox *rightsBox() const { return m_rights; }
    [[nodiscard]] int uploadingPhotos() const { return m_uploading; }
    [[nodiscard]] const std::optional<QString> &photoFailure() const { return m_photoFailure; }
    void setLength(qint64 seconds);
    QCoro::Task<> pickProductPhotos();
    void removeProductPhoto(const QString &id);

signals:
    void closeRequested();

private:
    void buildForm(QVBoxLayout *column);
    void buildReview(QVBoxLayout *column);
    void buildPhotos(QVBoxLayout *column);
    void buildLengthPicker(QVBoxLayout *column);
    QCoro::Task<> uploadProductPhoto(QString path);
    void refreshPhotos();
    void setDraft(DirectorBriefDraft draft);
    void setFields(const BriefLengthFields &fields);
    void chooseFormat(const QString &ratio);
    void refresh();
    void closeSheet();

    QPointer<AppModel> m_model;
    DirectorSelection m_selection;
    ProjectCreated m_onProjectCreated;
    DirectorBriefDraft m_draft;
    BriefLengthFields m_fields;
    bool m_reviewing = false;
    bool m_languageChosen = false;
    bool m_closed = false;
    QTimer m_sync;

    QLabel *m_ideaStep = nullptr;
    QLabel *m_reviewStep = nullptr;
    QScrollArea *m_pages = nullptr;
    QWidget *m_form = nullptr;
    QWidget *m_review = nullptr;
    QPlainTextEdit *m_idea = nullptr;
    QLineEdit *m_minutes = nullptr;
    QLineEdit *m_seconds = nullptr;
    QLabel *m_price = nullptr;
    QLabel *m_hint = nullptr;
    std::vector<QPushButton *> m_formats;
    LanguageMenu *m_language = nullptr;
    QLabel *m_reviewIdea = nullptr;
    QLabel *m_reviewSummary = nullptr;
    QLabel *m_retained = nullptr;
    QLabel *m_savedNote = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_primary = nullptr;
    std::vector<std::pair<qint64, QPushButton *>> m_chips;
    QLineEdit *m_ownLength = nullptr;
    QLabel *m_ownPrice = nullptr;
    QPushButton *m_addPhotos = nullptr;
    QCheckBox *m_rights = nullptr;
    QWidget *m_photoRow = nullptr;
    QLabel *m_failureLabel = nullptr;
    int m_uploading = 0;
    std::optional<QString> m_photoFailure;
};

} // namespace tessary
