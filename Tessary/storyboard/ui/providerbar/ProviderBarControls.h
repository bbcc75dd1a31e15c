#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;

namespace tessary {

class ProviderBarChip;
class SpinnerView;

// The trailing text of an option card: "≈ <credits> credits a second" for the unit "cr/s", "<credits> cr" for any
// other unit (the credits as formatCredits writes an amount); none without a price.
[[nodiscard]] std::optional<QString> optionCardPriceText(const std::optional<double> &price, const QString &unit,
    const QString &language);

// One engine or image model of the settings panel: its title (13 px semibold) and note (10 px, secondary, at most two
// lines) on the leading side; on the trailing side a spinner while busy and selected, else the price text (10 px
// monospaced, secondary). A rounded card of radius 12, in the tint at 10 % with a 2 px border of the tint at 50 % when
// selected, the primary colour at 4 % and 6 % otherwise.
class ProviderBarOptionCard final : public QAbstractButton {
public:
    ProviderBarOptionCard(QString title, std::optional<QString> note, bool busy, bool selected,
        std::optional<double> price, QString unit, QColor tint, QWidget *parent = nullptr);

    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] QString titleText() const;
    // The price text shown, empty when none is shown (no price, or the spinner instead).
    [[nodiscard]] QString priceText() const;
    [[nodiscard]] bool showsSpinner() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected;
    QColor m_tint;
    QLabel *m_title;
    QLabel *m_note;
    QLabel *m_price;
    SpinnerView *m_spinner;
};

// An on/off setting: its title (12 px semibold) and, on the trailing side, a spinner while busy and the "ON"/"OFF"
// pill (white on the tint when on, secondary on the primary colour at 8 % when off). Radius 10; tint at 10 % with a
// border of the tint at 50 % when on.
class ProviderBarSwitchCard final : public QAbstractButton {
public:
    ProviderBarSwitchCard(QString title, bool busy, bool on, QColor tint, QWidget *parent = nullptr);

    [[nodiscard]] bool isOn() const { return m_on; }
    [[nodiscard]] bool showsSpinner() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_on;
    QColor m_tint;
    QLabel *m_title;
    SpinnerView *m_spinner;
};

// One value of a row of choices: the bar's chip (the label, active when the value is in effect), stretched to the
// width it is given.
class ProviderBarChoiceChip final : public QAbstractButton {
public:
    ProviderBarChoiceChip(QString value, QString label, bool active, QColor tint, QWidget *parent = nullptr);

    [[nodiscard]] const QString &value() const { return m_value; }
    [[nodiscard]] bool isActive() const;
    [[nodiscard]] QString label() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_value;
    ProviderBarChip *m_chip;
};

// The chips of a row of choices, one per value in order, made inside `line` (the caller lays them out): labelled by
// `labels`, the `current` value's chip active, each named `namePrefix` followed by its value. A click calls
// `chosen` with the chip's value and whether it was active.
[[nodiscard]] std::vector<ProviderBarChoiceChip *> makeChoiceChips(const QStringList &values, const QStringList &labels,
    const std::optional<QString> &current, const QColor &tint, const QString &namePrefix, QWidget *line,
    const std::function<void(const QString &value, bool active)> &chosen);
// The chips of the row writing `key` among a column's rows, in order; empty when the row is not shown.
[[nodiscard]] std::vector<ProviderBarChoiceChip *> rowChips(
    const std::map<QString, std::vector<ProviderBarChoiceChip *>> &rows, const QString &key);

// The ground of a text field of the bar: a rounded box of radius 10, the primary colour at 4 % with a 1 px line of
// it at 6 % (a stronger line while the field has focus), holding the frameless `field` with 10 px on every side.
class ProviderBarFieldBox final : public QWidget {
public:
    ProviderBarFieldBox(QLineEdit *field, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_field;
};

} // namespace tessary
