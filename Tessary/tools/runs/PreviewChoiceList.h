#pragma once

#include "Tessary/generation/routing/ToolFormFields.h"

#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>
#include <vector>

class QToolButton;

namespace tessary {

class PlayerEngine;

// The options of a choice whose options carry a sample, as a list 210 px high: each row its play button (when the
// option has a sample), its label over its hint, and a check mark on the chosen one. One sample plays at a time; a
// press on the playing one stops it, and a sample that ends or fails lets its button go back to play.
class PreviewChoiceList final : public QScrollArea {
    Q_OBJECT

public:
    // Makes the sample player on first play (the program's plays sound through Qt Multimedia).
    using MakePlayer = std::function<PlayerEngine *(QObject *parent)>;

    PreviewChoiceList(std::vector<ToolFormField::Option> options, MakePlayer makePlayer = {}, QWidget *parent = nullptr);

    [[nodiscard]] const QString &selection() const { return m_selection; }
    // Shows another chosen option (no signal).
    void setSelection(const QString &value);
    [[nodiscard]] const std::optional<QString> &playing() const { return m_playing; }
    // The play button of an option's sample, then the press on it.
    void togglePreview(const QString &value);
    [[nodiscard]] QAbstractButton *chooseButton(const QString &value) const;

signals:
    void chosen(const QString &value);

private:
    void restyle();

    struct Row {
        ToolFormField::Option option;
        QToolButton *play = nullptr;
        QAbstractButton *choose = nullptr;
    };
    std::vector<Row> m_rows;
    MakePlayer m_makePlayer;
    QPointer<PlayerEngine> m_player;
    QString m_selection;
    std::optional<QString> m_playing;
};

} // namespace tessary
