#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace tessary {

class SpinnerView;
class TessaryButton;

// The advice shown while a Russian film is shot with an engine that handles Russian poorly: a speech-bubble mark,
// "The lines are in Russian: <engine> handles Russian poorly.", a spinner while a switch runs, and "Switch to <Grok>",
// which runs `switchToGrok`. On an amber-tinted rounded ground.
class RussianSpeechBanner final : public QWidget {
public:
    RussianSpeechBanner(QString engineLabel, QString grokLabel, bool busy, std::function<void()> switchToGrok,
        QWidget *parent = nullptr);

    [[nodiscard]] QString message() const;
    [[nodiscard]] TessaryButton *switchButton() const { return m_switch; }
    [[nodiscard]] bool showsSpinner() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_mark;
    QLabel *m_message;
    SpinnerView *m_spinner;
    TessaryButton *m_switch;
};

} // namespace tessary
