#pragma once

#include "Tessary/storyboard/ui/references/ReferenceSuggestionsState.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class ReferenceSlotsBatch;
class SpinnerView;
class TessaryButton;

// The sheet in which the person asks the film's director for reference proposals (free) and picks those to draw:
// "Suggest references" with Close, the brief, "Analyze scenes · free", the analysis's failure, the waiting row while
// no new proposal is on the board, then the board's proposals as ticks (new ones ticked), "Select all"/"Select none"
// and "Generate (N)", which hands the ticked ones to the batch and closes the sheet (dismissRequested). Each proposal's
// row has "Draw or upload…" beside its tick, which opens that proposal's own sheet over this one (off while the film's
// reference batch draws); a proposal whose draw was sent and is held (its answer lost) has Check again there instead,
// which checks that draw as it was sent, with no price asked.
class ReferenceSuggestionsSheet final : public QWidget {
    Q_OBJECT

public:
    // Over the model's services; the batch that draws the ticked proposals, the opener of one proposal's own sheet and
    // the film's reference batch (followed while it draws; none: no batch yet) given by the opener.
    ReferenceSuggestionsSheet(AppModel &model, QString projectID, std::optional<GenerationSourceOption> source,
        std::function<void(std::vector<StoryboardReferenceSlot>, GenerationSourceOption)> startBatch,
        std::function<void(StoryboardReferenceSlot)> openSlot, ReferenceSlotsBatch *batch,
        QWidget *parent = nullptr);
    // Over the given services (tests).
    ReferenceSuggestionsSheet(QString projectID, std::optional<GenerationSourceOption> source,
        ReferenceSuggestionServices services, QWidget *parent = nullptr);

    [[nodiscard]] ReferenceSuggestionsState &state() const { return *m_state; }

    // The parts, for tests and the gallery.
    [[nodiscard]] TessaryButton *analyzeButton() const { return m_analyze; }
    [[nodiscard]] TessaryButton *closeButton() const { return m_close; }
    [[nodiscard]] TessaryButton *selectAllButton() const { return m_selectAll; }
    [[nodiscard]] TessaryButton *generateButton() const { return m_generate; }
    [[nodiscard]] QLineEdit *briefField() const { return m_brief; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] QLabel *noteLabel() const { return m_note; }
    [[nodiscard]] QWidget *waitingRow() const { return m_waitingRow; }
    [[nodiscard]] const std::vector<QCheckBox *> &proposalTicks() const { return m_ticks; }
    // The rows' "Draw or upload…" (or, over a held draw, Check again) buttons, in the rows' order (none without an
    // opener).
    [[nodiscard]] const std::vector<TessaryButton *> &proposalOpeners() const { return m_openers; }

    static constexpr int kWidth = 520;

Q_SIGNALS:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void sync();
    void rebuildRows();
    void retranslate();

    ReferenceSuggestionsState *m_state;
    QLabel *m_title = nullptr;
    TessaryButton *m_close = nullptr;
    QLabel *m_intro = nullptr;
    QLineEdit *m_brief = nullptr;
    TessaryButton *m_analyze = nullptr;
    SpinnerView *m_analyzing = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_note = nullptr;
    QWidget *m_waitingRow = nullptr;
    QLabel *m_waitingText = nullptr;
    QWidget *m_proposals = nullptr;
    QLabel *m_heading = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    TessaryButton *m_selectAll = nullptr;
    TessaryButton *m_generate = nullptr;
    std::vector<QCheckBox *> m_ticks;
    std::vector<TessaryButton *> m_openers;
    std::vector<QWidget *> m_rows;
    QStringList m_shownIDs;
};

} // namespace tessary
