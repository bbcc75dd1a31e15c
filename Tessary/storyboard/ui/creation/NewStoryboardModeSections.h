#pragma once

#include "Tessary/storyboard/ui/creation/NewStoryboardRules.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QLabel;
class QSlider;
class QVBoxLayout;

namespace tessary {

class AppModel;
class CreationOptionTile;
class NewStoryboardState;

// A wizard section that opens and closes from its header: the section's symbol and title, the chosen option's
// label in a capsule of the section's colour, and the chevron.
class NewStoryboardDisclosureSection : public QWidget {
    Q_OBJECT

public:
    NewStoryboardDisclosureSection(AppModel &model, NewStoryboardState &state, StoryboardCreationField field,
        QString symbol, QWidget *parent = nullptr);

    [[nodiscard]] QAbstractButton *header() const { return m_header; }
    [[nodiscard]] bool isOpen() const { return m_open; }
    void setOpen(bool open);
    [[nodiscard]] QLabel *chosenLabel() const { return m_chosen; }
    [[nodiscard]] const StoryboardCreationField &field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // The section's colour now (from its current answer).
    [[nodiscard]] virtual QColor tint() const = 0;
    virtual void syncBody() = 0;
    void sync();
    [[nodiscard]] QVBoxLayout *body() const { return m_bodyColumn; }

    QPointer<AppModel> m_model;
    QPointer<NewStoryboardState> m_state;
    StoryboardCreationField m_field;

private:
    QString m_symbol;
    bool m_open = false;
    QAbstractButton *m_header = nullptr;
    QLabel *m_symbolLabel = nullptr;
    QLabel *m_chosen = nullptr;
    QLabel *m_chevron = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyColumn = nullptr;
};

// The script writer: one card per configured model with its maker, price per script and tag; while a video to clone
// is uploaded only the models whose value begins with "gemini" can be chosen.
class NewStoryboardModelSection final : public NewStoryboardDisclosureSection {
    Q_OBJECT

public:
    NewStoryboardModelSection(AppModel &model, NewStoryboardState &state, StoryboardCreationField field,
        QWidget *parent = nullptr);

    [[nodiscard]] const std::vector<CreationOptionTile *> &cards() const { return m_cards; }
    [[nodiscard]] QLabel *uploadNote() const { return m_note; }
    // The price line of each card (hidden when the service named no price).
    [[nodiscard]] const std::vector<QLabel *> &priceLines() const { return m_prices; }

protected:
    [[nodiscard]] QColor tint() const override;
    void syncBody() override;

private:
    std::vector<StoryboardCreationOption> m_options;
    std::vector<CreationOptionTile *> m_cards;
    std::vector<QLabel *> m_prices;
    QLabel *m_note = nullptr;
};

// The kind of film: one row per configured mode, then the switches "seamless_frames" and "scene_continuity" (those
// visible) and the seconds of one picture scene (when visible), which follow the suggestion from the length and the
// scene count, stored as shown, until the person moves the slider.
class NewStoryboardOutputModeSection final : public NewStoryboardDisclosureSection {
    Q_OBJECT

public:
    NewStoryboardOutputModeSection(AppModel &model, NewStoryboardState &state, StoryboardCreationField field,
        QWidget *parent = nullptr);

    [[nodiscard]] const std::vector<CreationOptionTile *> &rows() const { return m_rows; }
    [[nodiscard]] const std::vector<CreationOptionTile *> &switchChips() const { return m_switches; }
    [[nodiscard]] QWidget *pictureSceneBlock() const { return m_pictureBlock; }
    [[nodiscard]] QSlider *pictureSceneSlider() const { return m_slider; }
    [[nodiscard]] QLabel *pictureSceneValue() const { return m_seconds; }
    // The field ids the section shows, in order.
    [[nodiscard]] QStringList fieldIDs() const;

protected:
    [[nodiscard]] QColor tint() const override;
    void syncBody() override;

private:
    std::vector<StoryboardCreationOption> m_options;
    std::vector<CreationOptionTile *> m_rows;
    std::vector<CreationOptionTile *> m_switches;
    std::vector<QString> m_switchFields;
    QWidget *m_pictureBlock = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_seconds = nullptr;
    bool m_touched = false;
    bool m_syncing = false;
};

} // namespace tessary
