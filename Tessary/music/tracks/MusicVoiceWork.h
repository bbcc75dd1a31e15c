#pragma once

#include "Tessary/generation/data/MusicValues.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/music/tracks/MusicActionPricing.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QObject>
#include <QUuid>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class PaidCall;
enum class HeldCallButton;
class SavedWork;
class Sleeper;

// --- The person's own singing voices: what the voice menu lists, and the fields of a new voice.

// Ready voices that carry the id the music tool takes, in the service's order.
[[nodiscard]] std::vector<MusicVoice> choosableVoices(const std::vector<MusicVoice> &voices);
// Voices still being made or failed, in the service's order (a ready voice without an id is in neither list).
[[nodiscard]] std::vector<MusicVoice> voicesInProgress(const std::vector<MusicVoice> &voices);

// A number of seconds as typed in the interface language: blanks and tabs around it dropped, "," read as ".", the
// rest one decimal number (no grouping, no sign but a leading minus). None when it does not read so.
[[nodiscard]] std::optional<double> typedSeconds(const QString &typed);

// What a new voice is made from and what it is called, as the person typed it.
struct MusicVoiceForm {
    enum class Source { track, recording };
    Source source = Source::track;
    QString trackID;
    std::optional<QString> recording;
    QString name;
    QString description;
    QString start = QStringLiteral("0");
    QString end = QStringLiteral("20");

    bool operator==(const MusicVoiceForm &) const = default;
};

inline constexpr double kShortestSinging = 10;
inline constexpr double kLongestSinging = 30;

// The first field that keeps the voice from being asked for, as its English label ("Name", "Description",
// "Track", "Recording", "10–30 seconds of singing"); none when everything is filled in.
[[nodiscard]] std::optional<QString> missingField(const MusicVoiceForm &form);
// The form with its stretch of singing within a recording of `seconds`: a stretch that does not lie within it becomes
// its first 30 s, or all of it when shorter (tenths, never past its end; under 10 s it is too short to send).
[[nodiscard]] MusicVoiceForm spanWithinRecording(MusicVoiceForm form, double seconds);
// The arguments of music_voice_create: name and description trimmed, the span when both ends read, the track's id
// for a track voice, the upload's address when given.
[[nodiscard]] JSONValue::Object arguments(const MusicVoiceForm &form, const std::optional<QUrl> &uploadURL);
// The voice a creation made among the listed ones: by its id, else (no id, or none listed with it) the first of its
// name.
[[nodiscard]] std::optional<MusicVoice> createdVoice(const std::vector<MusicVoice> &voices,
    const std::optional<QString> &id, const QString &name);

// Follows a voice being made on the service: every 5 s, at most 60 times, the voices are read again; a failed
// voice ends it with its error, a ready one with an id is chosen for the next song, unless the person chose
// another voice meanwhile. A ready voice without an id cannot be chosen: the watch goes on and, after its last
// pass, says the voice cannot be used yet. The model keeps it (MusicOperations), not the sheet that started it.
// Main thread only.
class MusicVoiceWatch final : public QObject {
    Q_OBJECT

public:
    enum class State { idle, waiting, ready, failed };

    struct Services {
        // Reads the voices again (never throws) and gives them.
        std::function<QCoro::Task<>()> load;
        std::function<std::vector<MusicVoice>()> voices;
        // The draft's chosen voice id, and choosing one.
        std::function<QString()> chosenVoiceID;
        std::function<void(const MusicVoice &voice)> select;
        std::shared_ptr<Sleeper> sleeper;
        // Looks an English text up in the application's language tables; none: English.
        std::function<QString(const QString &english)> text;
    };

    static constexpr int kMaximumPasses = 60;
    static constexpr std::chrono::seconds kPassInterval{5};

    explicit MusicVoiceWatch(Services services, QObject *parent = nullptr);

    [[nodiscard]] State state() const { return m_state; }
    // failed: what to show.
    [[nodiscard]] const QString &failure() const { return m_failure; }
    [[nodiscard]] bool isRunning() const { return m_task.isRunning(); }

    // Starts following the voice (a watch before is let go).
    void start(std::optional<QString> voiceID, QString name);
    // The watch itself; tests await it.
    QCoro::Task<> watch(std::optional<QString> voiceID, QString name, CancellationToken token = {});
    void stop();

signals:
    void changed();

private:
    void setState(State state, QString failure = {});

    Services m_services;
    State m_state = State::idle;
    QString m_failure;
    TaskSlot m_task;
};

// The making of one voice, as the voice creation sheet runs it: a track voice is one plain call (a price in its
// answer is shown like a recording's), a recording is uploaded once (again only after another file is chosen),
// priced, and started once confirmed with the quote's price and operation id; then the model's watch follows it.
// Belongs to the sheet; the watch goes on without it. Main thread only.
class MusicVoiceCreation final : public QObject {
    Q_OBJECT

public:
    struct Stage {
        // lost: a confirmed start whose answer was lost (it may have been charged); the main button checks again
        // with the same price and operation id.
        enum class Case { editing, failed, quoted, uploading, checking, starting, waiting, ready, lost };
        Case which = Case::editing;
        double cost = 0;
        std::optional<QString> opID;
        // failed: the text to show.
        QString text;
        bool operator==(const Stage &) const = default;
    };

    struct Services {
        // music_voice_create, plain without a confirmation; the reply or the call's error.
        std::function<QCoro::Task<JSONValue::Object>(JSONValue::Object arguments,
            std::optional<MusicConfirmation> confirmation)>
            create;
        // Puts the recording into the service's storage: its address.
        std::function<QCoro::Task<QUrl>(QString file)> upload;
        // The model's watch (started with the new voice) and the language lookup.
        QPointer<MusicVoiceWatch> watch;
        std::function<QString(const QString &english)> text;
        // Keeps the receipts of confirmed starts across a quit; none: they live here only.
        QPointer<SavedWork> savedWork;
    };

    // A priced start whose answer was lost before (the sheet closed, the program quit) comes back lost.
    MusicVoiceCreation(Services services, MusicVoiceForm form, QObject *parent = nullptr);
    ~MusicVoiceCreation() override;

    [[nodiscard]] const Stage &stage() const { return m_stage; }
    [[nodiscard]] const MusicVoiceForm &form() const { return m_form; }
    [[nodiscard]] const std::optional<QUrl> &uploadedURL() const { return m_uploadedURL; }
    // Fields take input in the editing and failed stages only.
    [[nodiscard]] bool editable() const;
    void setForm(MusicVoiceForm form);
    // A recording chosen: judged by its contents (a sound with channels and a rate whose first block decodes) before
    // anything of it is uploaded or priced. Taken, it is the form's recording and the next price check uploads it;
    // refused, the form keeps what it had and recordingRefusal() says why ("zeros.wav is not a sound") until the
    // next choice.
    QCoro::Task<> chooseRecording(QString file);
    [[nodiscard]] bool judgingRecording() const { return m_judgingRecording; }
    [[nodiscard]] const std::optional<QString> &recordingRefusal() const { return m_recordingRefusal; }

    // The main button in editing and failed. A recording the form holds that was never judged (given with the form)
    // is judged first, and a refused one goes nowhere.
    QCoro::Task<> begin();
    // Starts the voice, with the quote's price when there is one; lost: the same start again.
    QCoro::Task<> confirm(std::optional<MusicConfirmation> quote);
    // Lost: checks again on the start that was sent.
    QCoro::Task<> checkAgain();
    // What the main button does over a lost start (the rule of kept calls): Check again, or for a start that is
    // never sent again (no operation id) Look in My work, which sends nothing; none while nothing is lost.
    [[nodiscard]] HeldCallButton heldButton() const;
    // "Put away" of a lost start that is never sent again, once looked for: its receipt goes, back to the form.
    void putAway();

signals:
    void changed();

private:
    void setStage(Stage stage);
    void fail(const QString &text);
    void followWatch();
    [[nodiscard]] QString text(const QString &english) const;

    Services m_services;
    MusicVoiceForm m_form;
    Stage m_stage;
    std::optional<QUrl> m_uploadedURL;
    // The recording last judged a sound, what the last choice was refused for, and the choices made (a judgement
    // that an later choice overtook is dropped).
    std::optional<QString> m_judgedRecording;
    std::optional<QString> m_recordingRefusal;
    bool m_judgingRecording = false;
    int m_recordingChoices = 0;
    std::unique_ptr<PaidCall> m_paid;
    bool m_watching = false;
};

// The lyrics writer: an idea priced by music_lyrics, confirmed, then music_lyrics_result asked every 3 s, at most
// 60 times, for the variants; one of them goes into the draft. The model keeps it (MusicOperations); a sheet that
// closes cancels the asking. Main thread only.
class MusicLyricsRun final : public QObject {
    Q_OBJECT

public:
    struct Stage {
        // lost: the confirmed request's answer was lost (it may have been charged); confirm() checks again.
        enum class Case { editing, checking, quoted, writing, ready, failed, lost };
        Case which = Case::editing;
        double cost = 0;
        std::optional<QString> opID;
        QString text;
        bool operator==(const Stage &) const = default;
    };
    struct Variant {
        QString title;
        QString text;
        bool operator==(const Variant &) const = default;
    };

    struct Services {
        // A service tool, plain or confirmed.
        std::function<QCoro::Task<JSONValue::Object>(QString name, JSONValue::Object arguments,
            std::optional<MusicConfirmation> confirmation)>
            call;
        std::shared_ptr<Sleeper> sleeper;
        std::function<QString(const QString &english)> text;
        // Puts the lyrics (and a title, when the draft has none) into the draft.
        std::function<void(const QString &lyrics, const QString &title)> useLyrics;
        // Keeps the receipts of confirmed requests across a quit; none: they live here only.
        QPointer<SavedWork> savedWork;
    };

    static constexpr int kMaximumPolls = 60;
    static constexpr std::chrono::seconds kPollInterval{3};
    static constexpr int kIdeaLimit = 200;
    static constexpr int kTitleLimit = 80;

    explicit MusicLyricsRun(Services services, QObject *parent = nullptr);
    ~MusicLyricsRun() override;

    [[nodiscard]] const Stage &stage() const { return m_stage; }
    [[nodiscard]] const std::vector<Variant> &variants() const { return m_variants; }
    [[nodiscard]] const QString &idea() const { return m_idea; }
    // Kept within 200 user-perceived characters.
    void setIdea(const QString &idea);
    [[nodiscard]] bool canAskPrice() const;
    // Back to an empty idea (a sheet opened anew); a lost request stays lost.
    void reset();

    QCoro::Task<> askPrice();
    QCoro::Task<> confirm();
    // What the action button does over a lost request (the rule of kept calls): Check again, or for a request that
    // is never sent again (no operation id) Look in My work, which sends nothing; none while nothing is lost.
    [[nodiscard]] HeldCallButton heldButton() const;
    // "Put away" of a lost request that is never sent again, once looked for: its receipt goes, back to the idea.
    void putAway();
    // The asking of the result; tests await it.
    QCoro::Task<> poll(QString taskID, CancellationToken token = {});
    // The road's follower: the answer a confirmed request was given, however it was read (the sheet's confirm or
    // Check again, Activity, a launch): a new price asks again; the task it names is polled as confirm() polls it,
    // the sheet showing it under way and then its lyrics. `receiptID` names the kept call handed over to the road's
    // follower, told how it ended; its lyrics stay for the sheet's next opening, and closing the sheet does not stop
    // that task's polls. Nothing while lyrics are being written here.
    void takeAnswer(const JSONValue::Object &reply, std::optional<QUuid> receiptID = std::nullopt);
    // Ends the asking (the sheet closed).
    void cancel();
    void useVariant(const Variant &variant);

    // The usable variants of a result: objects with a non-empty text, in order.
    [[nodiscard]] static std::vector<Variant> variantsOf(const JSONValue::Object &reply);

signals:
    void changed();

private:
    // Tells the road's follower how the followed kept call's lyrics ended (once).
    void tellFollowedEnd();
    void setStage(Stage stage);
    [[nodiscard]] QString text(const QString &english) const;
    [[nodiscard]] JSONValue::Object promptArguments() const;

    Services m_services;
    // The kept call whose answer is followed here for the road's follower (told at the end), and whether its
    // writing or lyrics stay when the sheet closes or opens anew (once).
    std::optional<QUuid> m_followedReceipt;
    bool m_keepFollowed = false;
    Stage m_stage;
    QString m_idea;
    std::vector<Variant> m_variants;
    std::unique_ptr<PaidCall> m_paid;
    TaskSlot m_polling;
};

} // namespace tessary
