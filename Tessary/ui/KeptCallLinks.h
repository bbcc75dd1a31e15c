#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QColor;
class QLabel;

namespace tessary {

class AppModel;
class TessaryButton;

// "Look in My work" over a kept call that is never sent again (heldCallButton): opens My work, where what a paid
// request made arrives, and sends nothing. From a sheet (`from` lies in one), the sheet closes first, as its Cancel
// would, so that My work shows; its held call stays kept and the sheet finds it again when it opens anew.
void lookInMyWork(AppModel &model, QWidget *from = nullptr);

// A sheet's "Put away" beside its held call's buttons: a secondary button, hidden, titled and described through
// `text` (the sheet's lookup of the text tables).
[[nodiscard]] TessaryButton *makePutAwayButton(const std::function<QString(const QString &key)> &text,
    const QString &objectName, QWidget *parent);

// Beside a line that speaks of a kept call that is never sent again (the Create pages' run line, the compact
// screen's composer, Activity's card): "Look in My work", which opens My work, and "Put away", which forgets its
// receipt once the person has looked. In place of a Check again that would check nothing. A Put away the disk refuses
// says so beside the buttons, on the page where it was pressed (and in Activity's latest update).
class KeptCallLinks final : public QWidget {
    Q_OBJECT

public:
    // Its buttons in the host's type size, inked by `ink` (the host's way of colouring a link), named
    // `objectPrefix` + "lookInMyWork" and + "putAway".
    KeptCallLinks(AppModel &model, qreal fontSize, const std::function<void(QWidget *, const QColor &)> &ink,
        const QString &objectPrefix, QWidget *parent = nullptr);

    // Shown for that receipt; hidden without one. Another receipt clears what a refused Put away said.
    void showFor(const std::optional<QUuid> &receipt);

    [[nodiscard]] QAbstractButton *lookButton() const { return m_look; }
    [[nodiscard]] QAbstractButton *putAwayButton() const { return m_putAway; }
    // What a refused Put away said; hidden while nothing was refused.
    [[nodiscard]] QLabel *refusalLabel() const { return m_refusal; }

private:
    QPointer<AppModel> m_model;
    std::optional<QUuid> m_receipt;
    QAbstractButton *m_look = nullptr;
    QAbstractButton *m_putAway = nullptr;
    QLabel *m_refusal = nullptr;
};

} // namespace tessary
