#pragma once

#include <QObject>

#include <functional>

namespace tessary {

// Turns the Escape key into a close action whatever holds the keyboard focus: while installed, an application
// event filter sees every key press before the focused widget and swallows Escape after calling `close`. Install
// it only while the thing it closes is shown, so Escape reaches the widgets as usual otherwise.
class EscapeCloses final : public QObject {
    Q_OBJECT

public:
    explicit EscapeCloses(std::function<void()> close, QObject *parent = nullptr);
    ~EscapeCloses() override;

    void install();
    void remove();
    [[nodiscard]] bool isInstalled() const { return m_installed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_close;
    bool m_installed = false;
};

} // namespace tessary
