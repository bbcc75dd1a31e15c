#pragma once

#include <QAbstractButton>
#include <QLocale>
#include <QSlider>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QVariantAnimation;

namespace tessary::editstudio {

class StudioLabel;

// A number as the Studio's number field shows it: between 0 and 2 fraction digits, in `locale`.
[[nodiscard]] QString studioNumberText(double value, const QLocale &locale);
// Typed text as a number in `locale`; none for text that is not a finite number.
[[nodiscard]] std::optional<double> studioNumberValue(const QString &text, const QLocale &locale);

// The positions of a Studio slider over `lower`…`upper`: with a step, one per multiple of the step from the lower
// bound that stays within the range; without one, fine enough to move smoothly.
[[nodiscard]] int studioSliderPositions(double lower, double upper, std::optional<double> step);
[[nodiscard]] double studioSliderValue(int position, double lower, double upper, std::optional<double> step);
[[nodiscard]] int studioSliderPosition(double value, double lower, double upper, std::optional<double> step);

// A labelled number field with a stepper, 26 px high on a rounded ground. The field shows the value with up to two
// fraction digits in the interface language and keeps the full value until a number is typed; a number is written
// as the text changes to it (typed, set through the text interface, pasted), and text that says none reverts to the
// value when the edit ends. Each stepper click adds or subtracts `step`. No bounds: the caller clamps.
class StudioNumber final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 26;
    static constexpr int kFieldWidth = 52;

    StudioNumber(const QString &label, double value, double step, QWidget *parent = nullptr);

    [[nodiscard]] double value() const { return m_value; }
    // Shows `value`; announces nothing.
    void setValue(double value);
    [[nodiscard]] QLineEdit *field() const { return m_field; }
    [[nodiscard]] QAbstractButton *stepUpButton() const { return m_up; }
    [[nodiscard]] QAbstractButton *stepDownButton() const { return m_down; }

signals:
    // The person's text changed to another number, or the stepper was clicked.
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void retranslate();
    void refreshFieldColors();
    void showValue();
    void commit();
    void stepBy(double amount);

    QString m_label;
    double m_value;
    double m_step;
    StudioLabel *m_labelView;
    QLineEdit *m_field;
    QAbstractButton *m_up;
    QAbstractButton *m_down;
};

// A named slider with a box that shows its formatted value. The slider moves the value within the range, in steps
// when a step is given, and announces every position it passes (whoever owns the value merges them); a value set by
// the code is announced to nobody.
class StudioSlider final : public QWidget {
    Q_OBJECT

public:
    using Format = std::function<QString(double)>;

    StudioSlider(const QString &name, double lower, double upper, std::optional<double> step, Format format,
        QWidget *parent = nullptr);

    [[nodiscard]] double value() const { return m_value; }
    void setValue(double value);
    [[nodiscard]] QSlider *slider() const { return m_slider; }
    [[nodiscard]] QString valueText() const;

signals:
    void valueChanged(double value);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void showValueText();

    QString m_name;
    double m_lower;
    double m_upper;
    std::optional<double> m_step;
    Format m_format;
    double m_value;
    StudioLabel *m_nameView;
    QSlider *m_slider;
    StudioLabel *m_valueBox;
};

// A collapsible section of the inspector: a header (optional switch, heading with a chevron that folds the
// section, optional keyframe and reset buttons at the right) over the content, 12 px above and below, and a
// hairline along its bottom. It comes up open; folding (eased over 0.15 s) hides the content only.
class StudioBlock final : public QWidget {
    Q_OBJECT

public:
    // The block takes `content`.
    StudioBlock(const QString &heading, QWidget *content, QWidget *parent = nullptr);

    // Shows the switch in the header, at `enabled`.
    void setEnabledSwitch(bool enabled);
    // Shows the keyframe button, in its on or off look.
    void setKeyframe(bool on);
    // Shows the reset button.
    void setResettable(bool resettable);

    [[nodiscard]] bool isOpen() const { return m_open; }
    // Folds or unfolds; the content shows at once and goes when the fold has run.
    void toggleOpen();
    [[nodiscard]] QAbstractButton *headingButton() const { return m_headingButton; }
    [[nodiscard]] QAbstractButton *enabledSwitch() const { return m_switch; }
    [[nodiscard]] QAbstractButton *keyframeButton() const { return m_keyframe; }
    [[nodiscard]] QAbstractButton *resetButton() const { return m_reset; }

signals:
    void enabledToggled(bool enabled);
    void keyframeToggled();
    void resetRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void foldFinished();

    QString m_heading;
    bool m_open = true;
    bool m_keyframeOn = false;
    QWidget *m_content;
    QAbstractButton *m_headingButton;
    QAbstractButton *m_switch = nullptr;
    QAbstractButton *m_keyframe = nullptr;
    QAbstractButton *m_reset = nullptr;
    QVariantAnimation *m_fold = nullptr;
};

} // namespace tessary::editstudio
