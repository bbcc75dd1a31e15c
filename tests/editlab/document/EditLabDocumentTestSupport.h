#pragma once

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabPreview.h"
#include "Tessary/platform/async/TestSleeper.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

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
    void seek(double, double) override {}
    void play() override {}
    void pause() override {}

private:
    std::shared_ptr<Record> m_record;
};

// Time, a manual sleeper and a recording preview for documents made in a test.
struct DocumentRig {
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    std::shared_ptr<RecordingPreview::Record> preview = std::make_shared<RecordingPreview::Record>();
    QTemporaryDir folder;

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

} // namespace tessary::editlab::test
