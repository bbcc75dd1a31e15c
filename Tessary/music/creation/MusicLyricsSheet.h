#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class AppModel;
class MusicLyricsRun;
class TessaryButton;

// The lyrics writer's sheet: the song idea (at most 200 characters, with its counter and example chips), the price
// and its confirmation, the writing, then one card per variant with "Use these lyrics", which puts the variant into
// the draft and closes. It shows the run the music operations keep; Cancel (Escape) ends the asking and closes.
// Parts are named "MusicLyricsSheet.<part>".
class MusicLyricsSheet final : public QWidget {
    Q_OBJECT

public:
    MusicLyricsSheet(AppModel &model, MusicLyricsRun &run, std::function<void()> close, QWidget *parent = nullptr);

    [[nodiscard]] TessaryButton *actionButton() const { return m_action; }
    // Shown beside Look in My work over a lost request that is never sent again: forgets it once looked for.
    [[nodiscard]] TessaryButton *putAwayButton() const { return m_putAway; }
    [[nodiscard]] TessaryButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QPlainTextEdit *ideaField() const { return m_idea; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void redraw();
    void fillVariants();
    [[nodiscard]] QString text(const QString &english) const;

    AppModel &m_model;
    QPointer<MusicLyricsRun> m_run;
    std::function<void()> m_close;
    QPlainTextEdit *m_idea;
    QLabel *m_counter;
    QProgressBar *m_spinner;
    QLabel *m_stageText;
    QScrollArea *m_variants;
    QVBoxLayout *m_cards;
    TessaryButton *m_cancel;
    TessaryButton *m_action;
    TessaryButton *m_putAway = nullptr;
    int m_shownVariants = -1;
};

} // namespace tessary
