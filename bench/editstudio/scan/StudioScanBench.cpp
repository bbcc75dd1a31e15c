// The start screen scans every project each time it appears: 200 project files in the chosen folder, each stamped
// and, only when it changed since the last scan, read and decoded; then each project's length is asked of the warm
// length cache. That must cost no more than about three times reading the same files' bytes.
#include "Tessary/editstudio/projects/EditStudioProject.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::editstudio;

namespace {

constexpr int kProjects = 200;

// A folder of 200 projects of twelve segments each (clips and stills, trimmed and sped up), as film copies have.
struct ProjectFolder {
    QTemporaryDir root;
    QStringList files;

    ProjectFolder()
    {
        for (int index = 0; index < kProjects; ++index) {
            EditRecipe recipe;
            recipe.title = QStringLiteral("Harbour cut %1").arg(index);
            recipe.storyboard = QStringLiteral("film-%1").arg(index);
            for (int part = 0; part < 12; ++part) {
                EditRecipe::Segment segment;
                segment.file = part % 3 == 2 ? QStringLiteral("still-%1.png").arg(part)
                                             : QStringLiteral("scene-%1-take.mp4").arg(part);
                segment.start = 0.5;
                segment.end = 3.5;
                segment.speed = part % 2 ? 1.5 : 1;
                recipe.segments << segment;
            }
            const QString path = root.filePath(QStringLiteral("Cut %1.editlab.json").arg(index));
            recipe.writeProjectFile(path);
            files << path;
        }
    }
};

// The clips of the fixture do not exist: every length is measured once here (each clip counts 0 s) and cached.
const MediaDuration kNoMedia = [](const QString &) -> std::optional<double> { return std::nullopt; };

void ScanWithWarmCaches(benchmark::State &state)
{
    const ProjectFolder folder;
    ProjectScanPlaces places;
    places.projectsFolder = folder.root.path();
    places.homeFolder = QDir::homePath();
    StudioRecordCache records;
    StudioLengthCache lengths;
    for (const EditStudioProject &project : scanStudioProjects(places, &records))
        (void)lengths.length(project, places.homeFolder, kNoMedia);
    for (auto _ : state) {
        const QList<EditStudioProject> projects = scanStudioProjects(places, &records);
        double total = 0;
        for (const EditStudioProject &project : projects)
            total += lengths.length(project, places.homeFolder, kNoMedia).value_or(0);
        if (projects.size() != kProjects)
            state.SkipWithError("not every project was found");
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(ScanWithWarmCaches)->Unit(benchmark::kMillisecond);

void ReadAllOfTheSameFiles(benchmark::State &state)
{
    const ProjectFolder folder;
    for (auto _ : state) {
        qsizetype bytes = 0;
        for (const QString &path : folder.files) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(ReadAllOfTheSameFiles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
