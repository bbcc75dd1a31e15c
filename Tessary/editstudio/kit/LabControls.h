#pragma once

#include <QAbstractButton>
#include <QVariant>
#include <QWidget>

#include <vector>

namespace tessary::editstudio {

class StudioLabel;

// One chip: its label (a text key) and the value it picks.
struct LabChipOption {
    QString label;
    QVariant value;
};

// A capsule chip: coral-tinted with a coral border while selected, on the raised surface otherwise.
class LabChip final : public QAbstractButton {
    Q_OBJECT

public:
    LabChip(LabChipOption option, QWidget *parent = nullptr);

    [[nodiscard]] const LabChipOption &option() const { return m_option; }
    [[nodiscard]] bool isSelectedChip() const { return m_selected; }
    void setSelectedChip(bool selected);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    LabChipOption m_option;
    bool m_selected = false;
};

// A wrapping row of choice chips (a LabFlow, 6 px apart). Every chip whose value equals the selection is marked;
// none when there is no selection. Pressing a chip, the selected one too, announces its value; the owner sets the
// selection.
class LabChips final : public QWidget {
    Q_OBJECT

public:
    explicit LabChips(std::vector<LabChipOption> options, QWidget *parent = nullptr);

    // An invalid value selects nothing.
    void setSelected(const QVariant &value);
    [[nodiscard]] const std::vector<LabChip *> &chips() const { return m_chips; }

signals:
    void picked(const QVariant &value);

private:
    std::vector<LabChip *> m_chips;
};

// A small switch, coral while on.
class LabSwitch final : public QAbstractButton {
    Q_OBJECT

public:
    explicit LabSwitch(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {26, 15}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A labelled switch: the name over an optional second line in muted grey, 1 px apart, the switch at the right.
// A click anywhere on it flips the switch.
class LabToggle final : public QWidget {
    Q_OBJECT

public:
    LabToggle(const QString &name, const QString &detail, bool on, QWidget *parent = nullptr);

    [[nodiscard]] bool isOn() const;
    // Shows `on`; announces nothing.
    void setOn(bool on);
    [[nodiscard]] LabSwitch *switchButton() const { return m_switch; }
    [[nodiscard]] StudioLabel *nameLabel() const { return m_name; }
    [[nodiscard]] StudioLabel *detailLabel() const { return m_detail; }

signals:
    void toggled(bool on);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    LabSwitch *m_switch;
    StudioLabel *m_name;
    StudioLabel *m_detail = nullptr;
};

} // namespace tessary::editstudio
