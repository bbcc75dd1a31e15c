#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;

// What the character sheet's form holds: the identity fields and the voice chosen, exactly as typed or picked.
struct CharacterForm {
    QString name;
    QString description;
    QString appearance;
    QString voiceProvider;
    QString voiceID;
    QString voiceName;
    QString voiceDescription;

    [[nodiscard]] static CharacterForm of(const StoryboardCharacter &character);
    bool operator==(const CharacterForm &) const = default;
};

// The edit a save sends: the seven fields as typed, every one every time ("name", "description",
// "appearance_prompt", "voice_provider", "voice_id", "voice_name", "voice_description"), except that a prompt the
// service handed out shortened (`loaded.appearanceTruncated`) and left as it was is not sent: it would overwrite the
// full prompt with its beginning.
[[nodiscard]] JSONValue::Object characterPatch(const CharacterForm &form, const StoryboardCharacter &loaded);
// The direction an extra view starts from: the appearance (the description when the appearance is empty) and
// ", alternate camera angle, preserve the exact identity and wardrobe".
[[nodiscard]] QString initialAnglePrompt(const StoryboardCharacter &character);
// Which saved picture the preview opens on: 0 the full-body picture when there is one, else 1 the portrait, else 2
// the turnaround sheet, else 0.
[[nodiscard]] int initialPortraitStage(const StoryboardCharacter &character);
// The image source the sheet works with: `selected` when a source has that identity, else the first source's,
// else the empty text.
[[nodiscard]] QString offeredSourceID(const std::vector<GenerationSourceOption> &sources, const QString &selected);
// The prompt a portrait is priced and drawn with: the appearance as typed when it holds more than blanks, else the
// description as typed.
[[nodiscard]] QString sheetPortraitPrompt(const CharacterForm &form);
// The generate button's title: "Calculating…" while a price is asked without one known, "Check price before
// generating" without a price, else "Generate portrait · ~%@ cr" with the price as `language` writes numbers.
[[nodiscard]] QString portraitGenerateTitle(std::optional<double> price, bool pricing, const QString &language,
    const std::function<QString(const QString &)> &localize);

// What the character sheet reaches: the character read in full, its edit and its removal (each reports its own
// failure in the status line and answers whether it went through).
struct CharacterDetailServices {
    std::function<QCoro::Task<StoryboardCharacter>(StoryboardCharacter character)> loadFull;
    std::function<QCoro::Task<bool>(StoryboardCharacter character, JSONValue::Object patch)> edit;
    std::function<QCoro::Task<bool>(StoryboardCharacter character)> remove;
    // The price of one picture on a source, nothing started; throws with the reason when none can be had.
    std::function<QCoro::Task<double>(GenerationSourceOption source, QString prompt, QString aspectRatio)> quotePortrait;

    // The model's cast editing.
    [[nodiscard]] static CharacterDetailServices of(AppModel &model);
};

// The state and operations of the sheet in which a person edits one character: the form, filled from the character
// and then from the character read in full when the sheet opens (until that read ends the fields take no typing,
// so nothing typed is overwritten), Save (enabled with a name that holds more than blanks; closes on success, keeps
// every edit on failure) and the removal of the character (closes on success). Main thread only.
class CharacterDetailController final : public QObject {
    Q_OBJECT

public:
    CharacterDetailController(StoryboardCharacter character, std::vector<GenerationSourceOption> sources,
        QString selectedSourceID, CharacterDetailServices services, QObject *parent = nullptr);

    [[nodiscard]] const StoryboardCharacter &character() const { return m_character; }
    // The character as last read: the full one once the read succeeded, else the one given.
    [[nodiscard]] const StoryboardCharacter &loaded() const { return m_loaded; }
    [[nodiscard]] const CharacterForm &form() const { return m_form; }
    // Typing; ignored until the form is editable.
    void setForm(CharacterForm form);
    // The fields take typing once the read on opening ended (whatever its outcome).
    [[nodiscard]] bool editable() const { return m_editable; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] bool canSave() const;
    [[nodiscard]] const QString &selectedSourceID() const { return m_selectedSourceID; }
    void setSelectedSourceID(QString id);
    [[nodiscard]] const QString &anglePrompt() const { return m_anglePrompt; }
    void setAnglePrompt(QString prompt);
    [[nodiscard]] int portraitStage() const { return m_portraitStage; }
    void setPortraitStage(int stage);

    // The source the sheet works with: the chosen one, else the first; none without sources.
    [[nodiscard]] std::optional<GenerationSourceOption> selectedSource() const;
    [[nodiscard]] std::optional<double> portraitPrice() const { return m_portraitPrice; }
    [[nodiscard]] bool portraitPricing() const { return m_portraitPricing; }
    [[nodiscard]] const std::optional<QString> &portraitPriceError() const { return m_portraitPriceError; }
    // A portrait can be started: a source, a known price and a prompt that holds more than blanks.
    [[nodiscard]] bool canGeneratePortrait() const;
    // Asks the portrait's price again (the pane first shown, another source, "Retry price check"). Several may be
    // under way: only the answer to the newest counts. Never throws.
    QCoro::Task<> refreshPortraitPrice();

    // The sheet's title: the name as typed, else "Character"; and the delete question's title "Delete %@?".
    [[nodiscard]] QString title(const std::function<QString(const QString &)> &localize) const;
    [[nodiscard]] QString deleteTitle(const std::function<QString(const QString &)> &localize) const;

    // The read on opening. Never throws.
    QCoro::Task<> reload();
    // Sends the form; true (and closeRequested) when the edit went through. Nothing while saving or without a name.
    QCoro::Task<bool> save();
    // Removes the character; true (and closeRequested) when it went through.
    QCoro::Task<bool> deleteCharacter();

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    StoryboardCharacter m_character;
    StoryboardCharacter m_loaded;
    std::vector<GenerationSourceOption> m_sources;
    CharacterDetailServices m_services;
    CharacterForm m_form;
    QString m_selectedSourceID;
    QString m_anglePrompt;
    int m_portraitStage = 0;
    std::optional<double> m_portraitPrice;
    bool m_portraitPricing = true;
    std::optional<QString> m_portraitPriceError;
    QUuid m_portraitQuoteRequest = QUuid::createUuid();
    bool m_editable = false;
    bool m_saving = false;
};

} // namespace tessary
