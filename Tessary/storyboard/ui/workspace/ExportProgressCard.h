#pragma once

#include "Tessary/storyboard/ui/workspace/FinalVideoRules.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h" // SpinnerView

#include <QPointer>
#include <QWidget>

class QLabel;

namespace tessary {

class ExportPoller;
class StoryboardCardFrame;

// The export ring: a 56 × 56 circle track, the coral arc of `fraction` from 12 o'clock clockwise with round caps,
// and the counter ("3/8") in its centre.
class ExportProgressRing final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 56;

    explicit ExportProgressRing(QWidget *parent = nullptr);
    void setProgress(double fraction, const QString &counter);
    [[nodiscard]] double fraction() const { return m_fraction; }
    [[nodiscard]] const QString &counter() const { return m_counter; }
    [[nodiscard]] QSize sizeHint() const override { return QSize(kSide, kSide); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction = 0;
    QString m_counter;
};

// The large coral spinner of the export card.
class ExportCardSpinner final : public SpinnerView {
    Q_OBJECT

public:
    static constexpr int kSide = 32;

    explicit ExportCardSpinner(QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return QSize(kSide, kSide); }
};

// The card shown while the film is assembled: the ring with "Animating images… 3/8" or the spinner with the
// step's title, the note on the duration, the export's error in red (selectable) and, while the film's thread
// is asked for again, "Checking again…". Coming on screen starts the poller for its project; leaving the screen
// stops it. The poller belongs to the panel, so its readings outlive the card.
class ExportProgressCard final : public QWidget {
    Q_OBJECT

public:
    explicit ExportProgressCard(ExportPoller &poller, QWidget *parent = nullptr);

    // The project followed, the panel's film (none while there is none) and the scene count of the note.
    void setSubject(const QString &projectID, const std::optional<QUrl> &url, qint64 sceneCount);

    [[nodiscard]] ExportProgressRing *ring() const { return m_ring; }
    [[nodiscard]] ExportCardSpinner *spinner() const { return m_spinner; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *noteLabel() const { return m_note; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] QLabel *checkingLabel() const { return m_checking; }
    [[nodiscard]] ExportCardFace face() const;

    void retranslate();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void redraw();
    void startPolling();

    QPointer<ExportPoller> m_poller;
    QString m_projectID;
    std::optional<QUrl> m_url;
    qint64 m_sceneCount = 0;
    StoryboardCardFrame *m_frame;
    ExportProgressRing *m_ring;
    ExportCardSpinner *m_spinner;
    QLabel *m_title;
    QLabel *m_note;
    QLabel *m_failure;
    QLabel *m_checking;
};

} // namespace tessary
