#pragma once

#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace tessary {

class AppModel;
class FileChooser;
enum class HeldCallButton;

// What the character's picture panel reaches: the price of one picture on a source (nothing started), the drawing
// itself (the program's generation run, which confirms the price before any charge), the upload of a file, the
// status line it leaves its failures in, whether another generation is under way, the file chooser, and the
// interface language's texts.
struct CharacterDrawServices {
    std::function<QCoro::Task<double>(GenerationSourceOption source, QString prompt, QString aspectRatio)> quotePortrait;
    std::function<void(StoryboardCharacter character, QString prompt, GenerationSourceOption source, bool fullBody)> draw;
    // Whether the character's picture (the full body is its main picture) has a held paid call, its answer lost:
    // that button reads Check again and asks for the held call (checkHeld), never a new price.
    std::function<bool(const StoryboardCharacter &character, bool fullBody)> drawHeld;
    std::function<void(const StoryboardCharacter &character, bool fullBody)> checkHeld;
    // What that button does over the held call by the rule of kept calls (none given: Check again): over one that is
    // never sent again it reads Look in My work (lookInMyWork, nothing sent), and Put away (putAwayHeld) shows.
    std::function<HeldCallButton(const StoryboardCharacter &character, bool fullBody)> heldButton;
    std::function<void(const StoryboardCharacter &character, bool fullBody)> putAwayHeld;
    std::function<void(QWidget *from)> lookInMyWork;
    // Whether that held call is on its way now (its answer settles it): the button waits.
    std::function<bool(const StoryboardCharacter &character, bool fullBody)> drawOnItsWay;
    // Whether a picture drawn for that button (paid for, in My work) could not be attached: the button offers it, and
    // attachUnattached attaches it at no new charge.
    std::function<bool(const StoryboardCharacter &character, bool fullBody)> drawnUnattached;
    std::function<void(const StoryboardCharacter &character, bool fullBody)> attachUnattached;
    std::function<QCoro::Task<bool>(StoryboardCharacter character, QString file, bool fullBody)> upload;
    std::function<QString()> activityText;
    std::function<bool()> generationBusy;
    std::shared_ptr<FileChooser> fileChooser;
    std::function<QString(const QString &)> localize;

    // The model's generation runs, storyboard rendering and cast editing, its file chooser and language tables.
    [[nodiscard]] static CharacterDrawServices of(AppModel &model);
};

// The panel with which the person gives a character its full-body picture and its portrait: a picker of the image
// sources (from two on), "Full body" and "Portrait" buttons that show the price of one picture before anything is
// started (asked once per character, source and prompt), and an upload menu; a failed upload leaves its reason
// under the menu. The chosen source belongs to the host (the character inspector): the panel shows `sourceID`'s
// source, or the first, and reports a row picked with sourceChosen without changing its own choice.
class CharacterDrawPanel final : public QWidget {
    Q_OBJECT

public:
    // Over the model's services; follows the model's generation state and its kept paid calls.
    CharacterDrawPanel(AppModel &model, StoryboardCharacter character, std::vector<GenerationSourceOption> sources,
        QString sourceID, QWidget *parent = nullptr);
    // Over the given services (tests).
    CharacterDrawPanel(StoryboardCharacter character, std::vector<GenerationSourceOption> sources, QString sourceID,
        CharacterDrawServices services, QWidget *parent = nullptr);
    ~CharacterDrawPanel() override;

    [[nodiscard]] const StoryboardCharacter &character() const { return m_character; }
    // The character read again (an edited appearance): a new price key asks for a new price.
    void setCharacter(StoryboardCharacter character);
    [[nodiscard]] const QString &sourceID() const { return m_sourceID; }
    // The host's choice changed.
    void setSourceID(QString sourceID);
    [[nodiscard]] std::optional<GenerationSourceOption> selectedSource() const;
    [[nodiscard]] QString prompt() const;
    [[nodiscard]] QString priceKey() const;

    [[nodiscard]] std::optional<double> price() const { return m_price; }
    [[nodiscard]] bool pricing() const { return m_pricing; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    // How many price questions were asked.
    [[nodiscard]] int priceRequests() const { return m_priceRequests; }

    // Draws one picture with the selected source (nothing without one); over a held call, asks for that call again,
    // or for one that is never sent again looks in My work.
    void draw(bool fullBody);
    // What the full-body (true) or portrait button does over its held call; none while none is held.
    [[nodiscard]] HeldCallButton heldButton(bool fullBody) const;
    // Asks the file chooser for a picture and uploads it; a cancelled chooser changes nothing.
    QCoro::Task<> pickFile(bool fullBody);
    QCoro::Task<> upload(QString file, bool fullBody);
    // Reads the program's generation state again (the model's changes call it).
    void syncBusy();

    // The parts, for tests and the gallery.
    [[nodiscard]] QComboBox *sourcePicker() const { return m_picker; }
    [[nodiscard]] QPushButton *fullBodyButton() const { return m_fullBody; }
    [[nodiscard]] QPushButton *portraitButton() const { return m_portrait; }
    [[nodiscard]] QPushButton *uploadButton() const { return m_upload; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failureLabel; }
    // Shown while a held picture is never sent again: forgets its request once looked for in My work.
    [[nodiscard]] QPushButton *putAwayButton() const { return m_putAway; }

Q_SIGNALS:
    // The person picked a source in the picker: its identity.
    void sourceChosen(const QString &sourceID);
    void priceChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void build();
    void syncPicker();
    void syncButtons();
    void askPriceIfNew();
    void retranslate();
    [[nodiscard]] QString text(const char *english) const;

    StoryboardCharacter m_character;
    std::vector<GenerationSourceOption> m_sources;
    QString m_sourceID;
    CharacterDrawServices m_services;
    std::optional<double> m_price;
    bool m_pricing = false;
    std::optional<QString> m_failure;
    // The key the price shown (or asked) belongs to; none before the first question.
    std::optional<QString> m_askedKey;
    int m_priceRequests = 0;
    TaskSlot m_priceTask;

    QLabel *m_pickerLabel = nullptr;
    QComboBox *m_picker = nullptr;
    QWidget *m_spinner = nullptr;
    QPushButton *m_fullBody = nullptr;
    QPushButton *m_portrait = nullptr;
    QPushButton *m_upload = nullptr;
    QLabel *m_failureLabel = nullptr;
    QPushButton *m_putAway = nullptr;
};

} // namespace tessary
