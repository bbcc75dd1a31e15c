/*
 * Builds a row of small labels once and afterwards only rewrites their texts. A changed character
 * and a change of language both end in retranslate(), which asks the cast rules for the wording in
 * the current language. texts() reads the labels themselves, so it reports what is shown instead
 * of working it out again.
 */
#include "Tessary/storyboard/ui/cast/CharacterStageReadiness.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/ui/cast/CastRules.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tessary {

CharacterStageReadiness::CharacterStageReadiness(StoryboardCharacter character, QWidget *parent)
    : QWidget(parent)
    , m_character(std::move(character))
{
    setObjectName(QStringLiteral("characterStageReadiness"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Taken by reference, so the new label's pointer lands in m_marks; this widget owns the labels
    // as their parent.
    for (QLabel *&mark : m_marks) {
        mark = new QLabel(this);
        mark->setFont(uiFont(10, QFont::Medium));
        mark->setTextFormat(Qt::PlainText);
        setTextColor(mark, secondaryColor(Appearance::instance().colorScheme()));
        row->addWidget(mark);
    }
    row->addStretch(1);
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this, &CharacterStageReadiness::retranslate);
    retranslate();
}

void CharacterStageReadiness::setCharacter(StoryboardCharacter character)
{
    if (character == m_character)
        return;
    m_character = std::move(character);
    retranslate();
}

QStringList CharacterStageReadiness::texts() const
{
    QStringList shown;
    for (const QLabel *mark : m_marks)
        shown << mark->text();
    return shown;
}

void CharacterStageReadiness::retranslate()
{
    const QStringList marks = cast::readinessMarks(m_character, [](const QString &key) {
        return applicationText(key, AppLanguage::current());
    });
    // The labels set the number of places read, so readinessMarks must return at least that many
    // texts, in display order.
    for (size_t place = 0; place < m_marks.size(); ++place)
        m_marks.at(place)->setText(marks.at(qsizetype(place)));
}

} // namespace tessary
