#pragma once

#include "Tessary/storyboard/ui/workspace/StoryboardWorkspaceRules.h"

#include <QString>
#include <QWidget>

namespace tessary {

// A short coloured label naming a storyboard project's state from the status the service reports
// (storyboardStatusLabel): the label at 10 px bold in the status colour, 7 px by 2.5 px of padding, on a capsule of
// the same colour at 14 %. The label follows the interface language at every paint.
class StoryboardStatusPill final : public QWidget {
    Q_OBJECT

public:
    explicit StoryboardStatusPill(QString status = {}, QWidget *parent = nullptr);

    [[nodiscard]] const QString &status() const { return m_status; }
    void setStatus(QString status);
    // What is shown for the status now.
    [[nodiscard]] StoryboardStatusLabel shown() const { return storyboardStatusLabel(m_status); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_status;
};

} // namespace tessary
