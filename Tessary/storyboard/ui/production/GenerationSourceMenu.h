#pragma once

#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/ui/PopoverMenu.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace tessary {

// The source menu's rows: a heading per provider name (verbatim, in code-point order, so "Zeta" comes before
// "alpha"), each provider's sources in the order given, their labels through `lookup`; the source in effect carries
// the check mark (the first one when the stored key names none, which is never written back). A row's action hands
// its key to `choose`.
[[nodiscard]] QList<PopoverMenuItem> generationSourceMenuItems(const std::vector<GenerationSourceOption> &sources,
    const QString &selection, const std::function<QString(const QString &)> &lookup,
    const std::function<void(const QString &key)> &choose);
// The closed menu's second line: the label of the source in effect, or "Choose model" without sources.
[[nodiscard]] QString generationSourceMenuFace(const std::vector<GenerationSourceOption> &sources,
    const QString &selection, const std::function<QString(const QString &)> &lookup);

// The menu choosing the source of a step's portraits, frames or clips: a face of the symbol in coral, the title over
// the chosen source's label (or "Choose model") and the up-down chevron, 150 to 205 px wide and 45 high on the
// primary colour at 5.5 %; a press opens the rows above it. Only a choice changes the selection.
class GenerationSourceMenu final : public QWidget {
    Q_OBJECT

public:
    using Lookup = std::function<QString(const QString &)>;
    GenerationSourceMenu(Lookup lookup, QWidget *parent = nullptr);

    void setTitle(const QString &title, const QString &symbol);
    void setSources(std::vector<GenerationSourceOption> sources, const QString &selection);
    [[nodiscard]] const QString &selection() const { return m_selection; }
    [[nodiscard]] PopoverMenu *menu() const { return m_menu; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *choiceLabel() const { return m_choice; }

Q_SIGNALS:
    // The person chose the source with this key (already the selection).
    void sourceChosen(const QString &key);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    void choose(const QString &key);

    Lookup m_lookup;
    std::vector<GenerationSourceOption> m_sources;
    QString m_selection;
    QString m_symbolName;
    QWidget *m_face;
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_choice;
    QLabel *m_chevron;
    PopoverMenu *m_menu;
};

} // namespace tessary
