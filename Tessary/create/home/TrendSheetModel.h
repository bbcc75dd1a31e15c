#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/tools/catalogue/AppTrend.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QMimeData;
class QTemporaryDir;

namespace tessary {

class AppModel;
class PaidCall;
enum class HeldCallButton;

// What a paste or a drop on a photo slot gives: a picture's encoded bytes as offered, an in-memory picture, a local
// file, or nothing (text, anything else).
struct SlotPaste {
    enum class Kind { none, imageData, image, file };
    Kind kind = Kind::none;
    QByteArray data;
    QImage image;
    QString path;
    bool operator==(const SlotPaste &) const = default;
};
// The bytes of an encoded picture format (PNG first, then any other image/ type in the order offered), read without
// decoding them; else an in-memory picture (only then is the clipboard asked for its image); else the first local file
// of the file URLs. Text gives nothing.
[[nodiscard]] SlotPaste slotPaste(const QMimeData &mime);

// What the trend sheet holds and does for one trend: a picture per photo slot, the quality, the rights box, the
// quote for these photos and this quality, and the paid start that follows the job until its video is in the
// library. The start goes through the program's paid road with the quoted price and the quote's operation id: a
// start whose answer was lost is held (also across a quit, found again when the trend's sheet opens) and sent again
// as it was by Check again; only "Make another" prices a new, charged start. The started job is entered
// in the recovery queue, so a restart collects it; a lost poll is tried again (after 1, 2 and 4 s) before the
// sheet lets go. The run is not the sheet's: closing the sheet leaves it going. Main thread only.
class TrendSheetModel final : public QObject {
    Q_OBJECT

public:
    // Polls of a running job: every 5 s, at most 180 (about 15 minutes).
    static constexpr int kPollSeconds = 5;
    static constexpr int kMostPolls = 180;

    TrendSheetModel(AppModel &model, AppTrend trend, QObject *parent = nullptr);
    ~TrendSheetModel() override;

    [[nodiscard]] const AppTrend &trend() const { return m_trend; }
    [[nodiscard]] const std::vector<std::optional<QUrl>> &photos() const { return m_photos; }
    [[nodiscard]] const std::set<int> &uploading() const { return m_uploading; }
    [[nodiscard]] const QString &resolution() const { return m_resolution; }
    [[nodiscard]] bool rightsConfirmed() const { return m_rightsConfirmed; }
    [[nodiscard]] const std::optional<double> &price() const { return m_price; }
    [[nodiscard]] const std::optional<QString> &opID() const { return m_opID; }
    [[nodiscard]] bool quoting() const { return m_quoting; }
    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] const std::optional<qint64> &progress() const { return m_progress; }
    [[nodiscard]] const std::optional<GenerationFailure> &failure() const { return m_failure; }
    [[nodiscard]] const std::optional<GeneratedAsset> &result() const { return m_result; }

    // Every slot's address in slot order when every slot has one; none otherwise.
    [[nodiscard]] std::optional<QList<QUrl>> readyPhotos() const;
    // The start button may be pressed: priced with every slot filled and the rights box ticked, or a lost start to
    // check again.
    [[nodiscard]] bool canStart() const;
    // A start whose answer was lost is held: the start button checks again (the same operation id and cost).
    [[nodiscard]] bool lost() const;
    [[nodiscard]] QString lostText() const;
    // What the start button does over the lost start (the rule of kept calls): Check again, or for a start that is
    // never sent again (no operation id) Look in My work, which sends nothing; none while nothing is lost.
    [[nodiscard]] HeldCallButton heldButton() const;
    // Lets the lost start go (its receipt stays in Activity) and prices the form anew: the next start is charged.
    void makeAnother();
    // "Put away" of a lost start that is never sent again, once looked for: its receipt goes, the form prices anew.
    void putAway();
    // "A|B@Q": the slots' addresses joined by "|", then "@" and the quality; none while a slot is empty.
    [[nodiscard]] std::optional<QString> quoteKey() const;

    // Changes that ask for a new quote when the key changed (the one asked before is cancelled).
    void setPhoto(int slot, std::optional<QUrl> url);
    void setResolution(const QString &resolution);
    void setRightsConfirmed(bool confirmed);
    void setUploading(int slot, bool uploading);
    void setFailure(std::optional<GenerationFailure> failure);

    // Asks the price of the current photos and quality; clears it while a slot is empty, a result is shown or a
    // run is going.
    QCoro::Task<> refreshQuote();
    // The start button: charges the quoted price (or checks again on a lost start), follows the job and keeps its
    // video. Goes on after the sheet is closed.
    QCoro::Task<> startRun();
    // Starts startRun() as a task nobody awaits (the button's way).
    void start();
    // The road's follower: the job a start's answer named, however that answer was read (this sheet's start or Check
    // again, Activity, a launch), followed as the start button follows it: polled, its video kept in My work, the
    // sheet showing it under way and then ready. `receiptID` names the kept call handed over to the trend road's
    // follower, told how it ended; none for the sheet's own start. Nothing while a run is under way here.
    void followJob(QString jobID, std::optional<QUuid> receiptID = std::nullopt);
    // The sheet's model of a trend: the one that follows or shows that trend's work (its start, its job, its video),
    // else a new one; owned by the application model, so that the work goes on, and is shown again, after the sheet
    // closed.
    [[nodiscard]] static TrendSheetModel *forTrend(AppModel &model, const AppTrend &trend);
    // The live model of the trend with that slug, when there is one.
    [[nodiscard]] static TrendSheetModel *live(AppModel &model, const QString &slug);
    // Nothing of it runs or is shown: no start, upload or job under way, no video ready.
    [[nodiscard]] bool idle() const;

    // --- Pictures into slots. Each upload runs on its own and goes on after the sheet is closed.
    // Uploads a local picture file and puts its address in the slot; a failure is shown and the slot keeps its
    // picture.
    QCoro::Task<> upload(QString path, int slot);
    // Picture data (pasted or dropped): decoded and written as PNG on a worker into a folder of this sheet that only
    // the person can read, uploaded, and deleted once the upload ended, whatever its outcome. The slot shows its
    // upload at once. Data that is no picture is named as such and sends nothing.
    QCoro::Task<> importImageData(QByteArray data, int slot);
    // An in-memory picture (a clipboard holding no encoded form): encoded as PNG on a worker, then as above.
    QCoro::Task<> importImage(QImage image, int slot);
    // A paste that held no picture (text, a file that is no picture): says so.
    void refusePaste();
    // A picture of My work: its https address at once, else its local file uploaded, else nothing.
    QCoro::Task<> pickFromMyWork(GeneratedAsset asset, int slot);
    // The folder pasted pictures are written to while they upload (made on first use).
    [[nodiscard]] QString temporaryFolder();

    // Seam: the upload of a local file as an image (the catalogue's upload when empty).
    std::function<QCoro::Task<QUrl>(QString path)> uploadFile;

signals:
    void changed();

private:
    // Asks a new quote when the key differs from the one last asked.
    void requoteWhenKeyChanged();
    void setQuoteState(std::optional<double> price, std::optional<QString> opID);
    // Follows a started job to its end (the recovery queue holds it meanwhile); `receiptID` as in followJob().
    QCoro::Task<> follow(QString jobID, std::optional<QUuid> receiptID);
    // One poll, tried again after 1, 2 and 4 s when it fails; the last failure is thrown.
    QCoro::Task<TrendProgress> pollWithRetries(QString jobID);
    // What became of a pasted picture: written whole; no picture at all; refused by the choosers' gate (its sentence);
    // not written.
    struct PastedPicture {
        enum class Outcome { written, notAPicture, refused, notWritten } outcome = Outcome::notWritten;
        QString refusal;
    };
    // Writes the pasted picture with `write` (on a worker) at a path of the temporary folder, then uploads it.
    QCoro::Task<> importPicture(std::function<PastedPicture(const QString &path)> write, int slot);
    [[nodiscard]] QString localized(const char *text) const;

    QPointer<AppModel> m_model;
    AppTrend m_trend;
    std::vector<std::optional<QUrl>> m_photos;
    std::set<int> m_uploading;
    QString m_resolution;
    bool m_rightsConfirmed = false;
    std::optional<double> m_price;
    std::optional<QString> m_opID;
    bool m_quoting = false;
    bool m_running = false;
    std::optional<qint64> m_progress;
    std::optional<GenerationFailure> m_failure;
    std::optional<GeneratedAsset> m_result;
    std::optional<QString> m_quotedKey;
    std::unique_ptr<PaidCall> m_paid;
    std::unique_ptr<QTemporaryDir> m_pasted;
    TaskSlot m_quote;
    TaskSlot m_run;
};

} // namespace tessary
