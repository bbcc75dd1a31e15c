#pragma once

#include <QAbstractButton>

namespace tessary::editstudio {

// The Studio's icon button: a symbol centred in 28 × 26, the whole frame clickable. Switched on it draws the symbol
// in coral over a coral fill at 14 %; off, the symbol in the dim text colour. Disabled it ignores clicks and keys
// and is drawn at 35 %. The tip (a text key) is its tooltip and accessible name.
class StudioTool final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kWidth = 28;
    static constexpr int kHeight = 26;
    static constexpr qreal kSymbolSize = 13.5;
    static constexpr qreal kOnFillOpacity = 0.14;
    static constexpr qreal kDisabledOpacity = 0.35;

    StudioTool(const QString &symbol, const QString &tip, QWidget *parent = nullptr);

    [[nodiscard]] const QString &symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    void setTip(const QString &tip);
    [[nodiscard]] bool isOn() const { return m_on; }
    void setOn(bool on);

    [[nodiscard]] QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QString m_symbol;
    QString m_tip;
    bool m_on = false;
};

} // namespace tessary::editstudio
