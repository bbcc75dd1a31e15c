#pragma once

#include "Tessary/storyboard/ui/production/EstimatePanelRules.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace tessary {

class SpinnerView;
class TessaryButton;

// The "Run estimate" box of the Frames and Video steps: its header (the title, a spinner while prices load, and the
// refresh button, disabled meanwhile), the price of the next batch as a headline with its share of the balance or a
// waiting text, the Video step's time to shoot, and the last pricing error in orange, selectable. Rounded (12) on
// the panel colour, 14 px inside. It keeps nothing: the view gives it the texts each time.
class EstimatePanel final : public QWidget {
    Q_OBJECT

public:
    using Lookup = std::function<QString(const QString &)>;
    explicit EstimatePanel(Lookup lookup, QWidget *parent = nullptr);

    void setTexts(const EstimatePanelTexts &texts);
    [[nodiscard]] const EstimatePanelTexts &texts() const { return m_texts; }

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] SpinnerView *spinner() const { return m_spinner; }
    [[nodiscard]] TessaryButton *refreshButton() const { return m_refresh; }
    [[nodiscard]] QLabel *headlineLabel() const { return m_headline; }
    [[nodiscard]] QLabel *shareLabel() const { return m_share; }
    [[nodiscard]] QLabel *waitingLabel() const { return m_waiting; }
    [[nodiscard]] QLabel *shootTimeLabel() const { return m_shootTime; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }

Q_SIGNALS:
    void refreshRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    EstimatePanelTexts m_texts;
    QLabel *m_title;
    SpinnerView *m_spinner;
    TessaryButton *m_refresh;
    QLabel *m_headline;
    QLabel *m_share;
    QLabel *m_waiting;
    QLabel *m_shootTime;
    QLabel *m_error;
};

} // namespace tessary
