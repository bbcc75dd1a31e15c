#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"

#include <QCoroTask>
#include <QObject>
#include <QDateTime>
#include <QString>
#include <QUrl>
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

// The file types the picture uploads offer (the picture reader's); what a chosen file is, the gate decides by its
// contents.
[[nodiscard]] QStringList characterPictureFileTypes();
// An extra view as a piece of work to open: titled "<name> · extra view", the picture at `url`, the direction
// `prompt`, made `now`; nothing else is known of it.
[[nodiscard]] GeneratedAsset characterViewAsset(const QString &name, const QUrl &url, const QString &prompt,
    const QDateTime &now);

// What the character sheet reaches: the character read in full, its edit and its removal (each reports its own
// failure in the status line and answers whether it went through).
struct CharacterDetailServices {
    std::function<QCoro::Task<StoryboardCharacter>(StoryboardCharacter character)> loadFull;
    std::function<QCoro::Task<bool>(StoryboardCharacter character, JSONValue::Object patch)> edit;
    std::function<QCoro::Task<bool>(StoryboardCharacter character)> remove;
    // The price of one picture on a source, nothing started; throws with the reason when none can be had.
    std::function<QCoro::Task<double>(GenerationSourceOption source, QString prompt, QString aspectRatio)> quotePortrait;
    // The character as the open storyboard holds it now (a new portrait shows at once); none once it is gone.
    std::function<std::optional<StoryboardCharacter>(const QString &id)> liveCharacter;
    // Started and left to the model, which attaches the picture when it is drawn: to the main image with
    // `asMainImage`, else to the portrait.
    std::function<void(StoryboardCharacter character, QString prompt, GenerationSourceOption source, bool useCurrentPicture,
        bool asMainImage)>
        generatePortrait;
    std::function<void(StoryboardCharacter character, QString prompt, GenerationSourceOption source)> generateView;
    // One local picture file, none when the person cancelled.
    std::function<QCoro::Task<std::optional<QString>>()> choosePicture;
    std::function<QCoro::Task<bool>(StoryboardCharacter character, QString file, bool asMainImage)> uploadPortrait;
    std::function<QCoro::Task<bool>(StoryboardCharacter character, QString file)> uploadView;
    std::function<QCoro::Task<bool>(StoryboardCharacter character, QUrl url)> detachView;
    // The model's clock.
    std::function<QDateTime()> now;
    // A generation is on its way (its quote asked or shown, or its run): another draw starts nothing meanwhile.
    std::function<bool()> generationBusy;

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
    [[nodiscard]] const std::vector<GenerationSourceOption> &sources() const { return m_sources; }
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
    // The sheet works on the main picture only (no stages, no extra views): the stand-alone production view.
    [[nodiscard]] bool portraitOnly() const { return m_portraitOnly; }
    void setPortraitOnly(bool portraitOnly);
    [[nodiscard]] bool useCurrentPortrait() const { return m_useCurrentPortrait; }
    void setUseCurrentPortrait(bool use);
    // The character as the storyboard holds it now, else the one given.
    [[nodiscard]] StoryboardCharacter liveCharacter() const;
    // The picture the preview shows: the main image (else the portrait) with portraitOnly, else the stage's.
    [[nodiscard]] std::optional<QUrl> previewURL() const;
    // The English text shown where the preview has no picture.
    [[nodiscard]] QString missingViewMessage() const;
    // The picture that may go along as the editing reference, none hides the choice.
    [[nodiscard]] std::optional<QUrl> referencePicture() const;
    // "Generate view": a source, a picture of the character and a direction that holds more than blanks.
    [[nodiscard]] bool canGenerateView() const;
    // Why the last chosen file was not uploaded (it was no picture); cleared by the next choice.
    [[nodiscard]] const std::optional<QString> &uploadRefusal() const { return m_uploadRefusal; }

    // The source the sheet works with: the chosen one, else the first; none without sources.
    [[nodiscard]] std::optional<GenerationSourceOption> selectedSource() const;
    [[nodiscard]] std::optional<double> portraitPrice() const { return m_portraitPrice; }
    [[nodiscard]] bool portraitPricing() const { return m_portraitPricing; }
    [[nodiscard]] const std::optional<QString> &portraitPriceError() const { return m_portraitPriceError; }
    // A portrait can be started: a source, a known price and a prompt that holds more than blanks.
    [[nodiscard]] bool canGeneratePortrait() const;
    // A generation of the program is on its way (see CharacterDetailServices::generationBusy).
    [[nodiscard]] bool generationBusy() const;
    // Asks the portrait's price again (the pane first shown, another source, "Retry price check"). Several may be
    // under way: only the answer to the newest counts. Never throws.
    QCoro::Task<> refreshPortraitPrice();

    // Hands the portrait to the model with the chosen source, the portrait prompt and the reference choice.
    void startPortraitGeneration();
    // Hands another view to the model with the direction as typed.
    void startViewGeneration();
    // Asks for one picture file and uploads it as the portrait (the main image with portraitOnly) or as an extra
    // view. A cancelled choice does nothing; a file that is no picture is refused before anything is sent.
    QCoro::Task<> uploadPortrait();
    QCoro::Task<> uploadView();
    // The piece of work an extra view opens as.
    [[nodiscard]] GeneratedAsset viewAsset(const QUrl &url) const;
    // Detaches an extra view (the sheet asks first). Never throws.
    QCoro::Task<bool> detachView(QUrl url);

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
    bool m_portraitOnly = false;
    bool m_useCurrentPortrait = false;
    std::optional<QString> m_uploadRefusal;

    QCoro::Task<std::optional<QString>> choosePictureFile();
};

} // namespace tessary
