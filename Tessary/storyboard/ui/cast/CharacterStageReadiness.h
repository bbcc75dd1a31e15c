#pragma once

#include "Tessary/storyboard/data/StoryboardCharacter.h"

#include <QWidget>

#include <array>

class QLabel;

namespace tessary {

// One line that says which of a character's pictures exist: "Full body ✓  Portrait —  Sheet —" (its full-body
// picture, its portrait, its turnaround sheet), small and in the secondary colour. Shown in the cast's rows and the
// character's detail sheet.
class CharacterStageReadiness final : public QWidget {
    Q_OBJECT

public:
    explicit CharacterStageReadiness(StoryboardCharacter character, QWidget *parent = nullptr);

    [[nodiscard]] const StoryboardCharacter &character() const { return m_character; }
    void setCharacter(StoryboardCharacter character);
    // The three texts shown, in order.
    [[nodiscard]] QStringList texts() const;

private:
    void retranslate();

    StoryboardCharacter m_character;
    std::array<QLabel *, 3> m_marks{};
};

} // namespace tessary
