/*
 * Runs the row of cinematography chips, each a button with a menu of options, a way to type one's
 * own words and, when a value is set, a way to clear it. refreshChips rebuilds the row only when
 * names, values or options differ from the last signature, then sets the enabling from busy(). The
 * choices end in m_state->setChip; typed words get there through openCustomChip, which remembers
 * the key, and saveCustomChip, which uses it up.
 */
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"

#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCardParts.h"

#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

using webscenecard::atOpacity;
using webscenecard::discardRow;

void StoryboardWebSceneCard::buildChips(QVBoxLayout *column)
{
    m_chipsRow = new QWidget(this);
    m_chipsRow->setObjectName(QStringLiteral("webSceneCard.chips"));
    auto *chips = new QHBoxLayout(m_chipsRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    column->addWidget(m_chipsRow);
}

// Finds a chip by the object name given in refreshChips, so the prefix must stay the same in both
// places. Null until the row has been filled.
QToolButton *StoryboardWebSceneCard::chip(const QString &key) const
{
    return m_chipsRow->findChild<QToolButton *>(QStringLiteral("webSceneCard.chip.") + key);
}

void StoryboardWebSceneCard::refreshChips()
{
    const std::map<QString, QStringList> options = m_state->cinematography();
    // Without options the row is hidden but its chips and signature are kept, so the same options
    // coming back show it again without a rebuild.
    m_chipsRow->setVisible(!options.empty());
    if (options.empty())
        return;
    const std::optional<JSONValue::Object> &detail = m_state->detail();
    QStringList made;
    for (const char *key : kWebCardChipKeys) {
        const QString name = QString::fromLatin1(key);
        const auto found = options.find(name);
        made << name << chipCurrentValue(detail, name).value_or(QString())
             << (found == options.end() ? QStringList() : found->second);
    }
    const QString signature = made.join(QChar(0x1F));
    // The cast holds because buildChips gives m_chipsRow a QHBoxLayout; another kind of layout
    // there would break it.
    auto *row = static_cast<QHBoxLayout *>(m_chipsRow->layout());
    if (signature != m_chipsMade) {
        m_chipsMade = signature;
        discardRow(row);
        const QColor violet = StoryboardPalette::violet();
        for (const char *key : kWebCardChipKeys) {
            const QString name = QString::fromLatin1(key);
            const std::optional<QString> value = chipCurrentValue(detail, name);
            auto *chip = new QToolButton(m_chipsRow);
            chip->setObjectName(QStringLiteral("webSceneCard.chip.") + name);
            chip->setText(value ? chipDisplayForm(*value) : text(chipTitle(name)));
            chip->setToolTip(text(chipTitle(name)));
            chip->setFont(uiFont(10.5, QFont::DemiBold));
            chip->setPopupMode(QToolButton::InstantPopup);
            chip->setCursor(Qt::PointingHandCursor);
            const QColor fill = value ? atOpacity(violet, 0.14) : QColor(255, 255, 255, 13);
            const QColor ink = value ? violet : secondaryColor(colorSchemeOf(this));
            // HexArgb keeps the alpha; the default form of name() drops it and would turn the
            // faint fill solid.
            chip->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border: none; border-radius: 9px;"
                                               " padding: 3px 8px; } QToolButton::menu-indicator { image: none; width: 0; }")
                    .arg(ink.name(QColor::HexArgb), fill.name(QColor::HexArgb)));
            auto *menu = new QMenu(chip);
            const auto found = options.find(name);
            // A key with no options still gets its chip, with Custom… in the menu.
            if (found != options.end()) {
                // The menu shows the display form, but the option itself is what gets saved.
                for (const QString &option : found->second)
                    menu->addAction(chipDisplayForm(option), this, [this, name, option] { (void)m_state->setChip(name, option); });
            }
            menu->addSeparator();
            menu->addAction(text("Custom…"), this, [this, name] { openCustomChip(name); });
            if (value)
                menu->addAction(text("Clear"), this, [this, name] { (void)m_state->setChip(name, QString()); });
            chip->setMenu(menu);
            row->addWidget(chip);
        }
        row->addStretch(1);
    }
    // A chip save while another runs is refused, so every chip waits for it.
    const bool idle = !m_state->busy().has_value();
    for (const char *key : kWebCardChipKeys) {
        if (QToolButton *each = chip(QString::fromLatin1(key)))
            each->setEnabled(idle);
    }
}

void StoryboardWebSceneCard::openCustomChip(const QString &key)
{
    // One dialog is made on first use and shared by the chips, so the key and the field's text are
    // set anew on each opening. A key left behind by Cancel is overwritten here.
    if (!m_customDialog) {
        m_customDialog = new QDialog(this);
        m_customDialog->setObjectName(QStringLiteral("webSceneCard.customChip"));
        m_customDialog->setWindowTitle(text("Your own words"));
        auto *column = new QVBoxLayout(m_customDialog);
        auto *title = new QLabel(text("Your own words"), m_customDialog);
        title->setFont(uiFont(13, QFont::DemiBold));
        column->addWidget(title);
        m_customField = new QLineEdit(m_customDialog);
        m_customField->setPlaceholderText(text("Up to 80 characters"));
        column->addWidget(m_customField);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *cancel = new TessaryButton(ButtonKind::quiet, text("Cancel"), m_customDialog);
        auto *save = new TessaryButton(ButtonKind::primary, text("Save"), m_customDialog);
        save->setObjectName(QStringLiteral("save"));
        save->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(save);
        column->addLayout(buttons);
        connect(cancel, &QAbstractButton::clicked, m_customDialog, &QDialog::reject);
        connect(save, &QAbstractButton::clicked, this, &StoryboardWebSceneCard::saveCustomChip);
        connect(m_customField, &QLineEdit::returnPressed, this, &StoryboardWebSceneCard::saveCustomChip);
    }
    m_customKey = key;
    m_customField->setText(chipCurrentValue(m_state->detail(), key).value_or(QString()));
    // open() returns at once and doesn't wait for an answer, which is why the key has to be kept
    // in a member until Save.
    m_customDialog->open();
    m_customField->setFocus();
}

void StoryboardWebSceneCard::saveCustomChip()
{
    if (!m_customDialog)
        return;
    // Return can lead here by two ways, returnPressed and the default Save button. The first call
    // takes the key out, so a second one finds it empty and saves nothing.
    const QString key = std::exchange(m_customKey, QString());
    // The field sets no length limit of its own, so longer text is cut here. An emptied field
    // passes empty words, just as Clear does.
    const QString words = firstGraphemes(m_customField->text(), kChipWordsLimit);
    m_customDialog->accept();
    if (!key.isEmpty())
        (void)m_state->setChip(key, words);
}

} // namespace tessary
