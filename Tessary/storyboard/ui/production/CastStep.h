#pragma once

#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardProject.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tessary {

class AppModel;
class CachedImageView;
class CharacterStageReadiness;
class FlowLayout;
class ProductionState;
class TessaryButton;

// The rounded ground of a step's cards and tiles: the card colour under a faint outline.
class StepCardGround : public QWidget {
public:
    explicit StepCardGround(int radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_radius;
};

// One character of the cast grid, 200 × 286: its picture (or a placeholder), name, appearance, the readiness of its
// pictures and "Open character"; the whole card is the button.
class CastCard final : public QAbstractButton {
    Q_OBJECT

public:
    CastCard(const StoryboardCharacter &character, std::optional<QUrl> picture, QWidget *parent = nullptr);

    void setCharacter(const StoryboardCharacter &character, std::optional<QUrl> picture);
    [[nodiscard]] const StoryboardCharacter &character() const { return m_character; }
    [[nodiscard]] QLabel *nameLabel() const { return m_name; }
    [[nodiscard]] CachedImageView *picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StoryboardCharacter m_character;
    CachedImageView *m_picture;
    QLabel *m_name;
    QLabel *m_appearance;
    CharacterStageReadiness *m_readiness;
};

// The cast and continuity step: embedded, the speaking filter chips; the narrator card under "All"; the grid of
// 200-point character cards with the "Add character" tile; stand-alone, the heading, "Take a character from another
// film", the charging note, "Accept all" and "Something to change". Embedded a card shows its character in the
// inspector; stand-alone it opens the character sheet. It follows the model's cast, scenes and snapshot.
class CastStep final : public QWidget {
    Q_OBJECT

public:
    CastStep(AppModel &model, ProductionState &state, StoryboardProject project, bool embedded,
        std::function<void(const QString &stage)> goToStage, QWidget *parent = nullptr);

    void refresh();

    [[nodiscard]] const std::vector<CastCard *> &cards() const { return m_cards; }
    [[nodiscard]] TessaryButton *chip(const QString &key) const;
    [[nodiscard]] QWidget *narratorCard() const { return m_narrator; }
    [[nodiscard]] QAbstractButton *addTile() const { return m_addTile; }
    [[nodiscard]] QLabel *addTileSubtitle() const { return m_addSubtitle; }
    [[nodiscard]] TessaryButton *changeMenuButton() const { return m_change; }

private:
    [[nodiscard]] QString text(const char *english) const;
    void open(const StoryboardCharacter &character);

    QPointer<AppModel> m_model;
    ProductionState &m_state;
    StoryboardProject m_project;
    bool m_embedded;
    std::function<void(const QString &stage)> m_goToStage;
    std::map<QString, TessaryButton *> m_chips;
    QWidget *m_narrator;
    QLabel *m_voiced;
    QWidget *m_grid;
    FlowLayout *m_flow;
    std::vector<CastCard *> m_cards;
    QAbstractButton *m_addTile;
    QLabel *m_addSubtitle;
    TessaryButton *m_change = nullptr;
};

} // namespace tessary
