#pragma once

#include "Tessary/editlab/recipe/EditLabColor.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

namespace tessary::editstudio {

// The colour of a recipe's colour text, opaque; none where the text is no colour.
[[nodiscard]] std::optional<QColor> recipeColour(const std::optional<QString> &hex);

// A round swatch of the inspector: a circle filled with the colour of its value (white where the value is no
// colour), or, with a symbol, a grey circle at half strength under the symbol in white. Checked, it has a 2 px ring in
// the accent; otherwise a faint one where asked. Focus draws the ring too.
class ColourSwatch : public QAbstractButton {
    Q_OBJECT

public:
    ColourSwatch(QString value, int side, QWidget *parent = nullptr);

    [[nodiscard]] const QString &value() const { return m_value; }
    void setValue(const QString &value);
    void setSymbol(const QString &symbol);
    void setFaintRing(bool faint);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_value;
    QString m_symbol;
    bool m_faintRing = false;
};

// The colour well beside a row of swatches: shows a colour and, pressed, lets the person pick another in the desktop's
// colour dialog (without opacity); a colour picked is announced, a cancelled dialog announces nothing.
class ColourWell final : public ColourSwatch {
    Q_OBJECT

public:
    // How a colour is picked: from the colour shown, over the well's window; an invalid colour is a cancel.
    using Picker = std::function<QColor(const QColor &start, QWidget *parent, const QString &title)>;

    ColourWell(QString title, int side, QWidget *parent = nullptr);
    // Shows `colour` (black where none).
    void showColour(const std::optional<QColor> &colour);
    // Tests pick without a dialog; none restores the dialog.
    static void setPicker(Picker picker);

signals:
    void colourPicked(const editlab::RGBAColor &colour);

private:
    void pick();

    QString m_title;
    QColor m_shown = Qt::black;
};

} // namespace tessary::editstudio
