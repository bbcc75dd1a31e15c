#pragma once

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/preview/EditLabPreview.h"
#include "Tessary/editlab/folders/FolderAccess.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/support/ScriptedFileChooser.h"

#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <utility>

namespace tessary::editlab::test {

// A preview that records what the document asks of it. `livePlan` says whether a live plan and a built timeline
// exist (the in-place swap is possible).
class RecordingPreview final : public EditLabPreview {
public:
    struct Record {
        int rebuilds = 0;
        int adopts = 0;
        int redraws = 0;
        QString lastBaseFolder;
        bool livePlan = false;
        // Each seek asked for: the time and the tolerance.
        QList<std::pair<double, double>> seeks;
        int plays = 0;
        int pauses = 0;
    };

    explicit RecordingPreview(std::shared_ptr<Record> record) : m_record(std::move(record)) {}

    void rebuild(const EditRecipe &, const QString &baseFolder) override
    {
        ++m_record->rebuilds;
        m_record->lastBaseFolder = baseFolder;
    }
    [[nodiscard]] bool adoptPlan(const EditRecipe &) override
    {
        if (!m_record->livePlan)
            return false;
        ++m_record->adopts;
        return true;
    }
    void redrawPausedFrame() override { ++m_record->redraws; }
    void seek(double seconds, double tolerance) override { m_record->seeks.append({seconds, tolerance}); }
    void play() override { ++m_record->plays; }
    void pause() override { ++m_record->pauses; }

private:
    std::shared_ptr<Record> m_record;
};

// Time, a manual sleeper and a recording preview for documents made in a test.
struct DocumentRig {
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    std::shared_ptr<RecordingPreview::Record> preview = std::make_shared<RecordingPreview::Record>();
    QTemporaryDir folder;

    DocumentRig() = default;
    // The documents of a test go before their rig: the debounces they cancelled finish on this last turn.
    ~DocumentRig() { QCoreApplication::processEvents(); }
    DocumentRig(const DocumentRig &) = delete;
    DocumentRig &operator=(const DocumentRig &) = delete;

    [[nodiscard]] EditLabEnvironment environment() const
    {
        EditLabEnvironment environment = EditLabEnvironment::standard();
        environment.clock = clock;
        environment.sleeper = sleeper;
        environment.homeFolder = folder.path();
        auto record = preview;
        environment.makePreview = [record] { return std::make_unique<RecordingPreview>(record); };
        return environment;
    }

    [[nodiscard]] std::unique_ptr<EditLabDocument> make(EditRecipe recipe, QString path = {}) const
    {
        return std::make_unique<EditLabDocument>(std::move(recipe), std::move(path), environment());
    }

    // Lets `milliseconds` pass: the clock moves, due sleeps wake and their tasks run.
    void pass(qint64 milliseconds) const
    {
        sleeper->advance(std::chrono::milliseconds(milliseconds));
        QCoreApplication::processEvents();
    }

    [[nodiscard]] QString path(const QString &name) const { return folder.filePath(name); }
};

// Readers whose answers the test gives, one pending answer per file and kind.
class HeldMediaReaders final : public EditLabMediaReaders {
public:
    QCoro::Task<double> readDuration(QString file) override
    {
        durationReads.append(file);
        Completion<double> answer;
        durations.insert(file, answer);
        co_return co_await answer;
    }
    QCoro::Task<EditLabThumbnails> readThumbnails(QString file) override
    {
        thumbnailReads.append(file);
        Completion<QList<EditLabThumbnail>> answer;
        thumbnails.insert(file, answer);
        QList<EditLabThumbnail> pictures = co_await answer;
        co_return EditLabThumbnails{std::move(pictures), std::nullopt};
    }
    QCoro::Task<QList<float>> readWaveform(QString file) override
    {
        waveformReads.append(file);
        Completion<QList<float>> answer;
        waveforms.insert(file, answer);
        co_return co_await answer;
    }

    // Answers whatever is still pending, so no read stays suspended past its test.
    void answerTheRest()
    {
        for (Completion<double> &answer : durations)
            answer.complete(0.0);
        for (Completion<QList<EditLabThumbnail>> &answer : thumbnails)
            answer.complete(QList<EditLabThumbnail>{});
        for (Completion<QList<float>> &answer : waveforms)
            answer.complete(QList<float>{});
        QCoreApplication::processEvents();
    }

    QStringList durationReads;
    QStringList thumbnailReads;
    QStringList waveformReads;
    QMap<QString, Completion<double>> durations;
    QMap<QString, Completion<QList<EditLabThumbnail>>> thumbnails;
    QMap<QString, Completion<QList<float>>> waveforms;
};

struct MediaRig : DocumentRig {
    std::shared_ptr<HeldMediaReaders> readers = std::make_shared<HeldMediaReaders>();
    std::shared_ptr<FolderAccessContext> folders = std::make_shared<FolderAccessContext>();
    // Answers the Studio folder panel with `studio`, or declines it.
    std::shared_ptr<tessary::test::ScriptedFileChooser> chooser = std::make_shared<tessary::test::ScriptedFileChooser>();
    QString studio;

    explicit MediaRig(bool declineStudioFolder = false)
    {
        studio = path(QStringLiteral("Studio"));
        QDir().mkpath(studio);
        if (!declineStudioFolder)
            chooser->standing = studio;
        folders->defaults = std::make_shared<MemoryDefaults>();
        folders->chooser = chooser;
        folders->facts = std::make_shared<SystemFileSystemFacts>();
    }

    ~MediaRig() { readers->answerTheRest(); }
    MediaRig(const MediaRig &) = delete;
    MediaRig &operator=(const MediaRig &) = delete;

    [[nodiscard]] std::unique_ptr<EditLabDocument> makeWithMedia(EditRecipe recipe, QString file = {}) const
    {
        EditLabEnvironment environment = this->environment();
        environment.mediaReaders = readers;
        environment.folders = folders;
        environment.chooser = chooser;
        return std::make_unique<EditLabDocument>(std::move(recipe), std::move(file), environment);
    }

    // Lets the readers' answers reach the document.
    static void settle() { QCoreApplication::processEvents(); }
};

} // namespace tessary::editlab::test
