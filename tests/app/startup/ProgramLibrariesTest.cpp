// The program's window paints before the libraries that only later work needs are in the process: the web engine
// comes with the first browser tab, FFmpeg, libheif, OpenCV (its people detector on its own), espeak-ng and
// pocketsphinx with the first call to one of their functions. In an executable of its own, so that no earlier test
// has loaded them.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/editlab/looks/PersonSegmenter.h"
#include "Tessary/editlab/media/MediaProbe.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/pictures/HeifPicture.h"
#include "tests/app/ProgramOnTestFolder.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include <link.h>

#include <cstring>

using namespace tessary;
using namespace tessary::test;

namespace {

// Whether a library whose file name starts with `name` is loaded in this process.
bool isLoaded(const char *name)
{
    struct Search {
        const char *name;
        bool found = false;
    } search{name};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto &search = *static_cast<Search *>(data);
            const char *slash = std::strrchr(info->dlpi_name, '/');
            const char *file = slash ? slash + 1 : info->dlpi_name;
            if (std::strncmp(file, search.name, std::strlen(search.name)) == 0)
                search.found = true;
            return search.found ? 1 : 0;
        },
        &search);
    return search.found;
}

class PaintWatch final : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
    bool painted = false;
};

} // namespace

TEST(ProgramLibraries, TheWindowPaintsWithoutTheLibrariesOfLaterWorkWhichComeWithTheirFirstUse)
{
    ProgramOnTestFolder stand;
    QTemporaryDir &folder = stand.folder;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);
    // The main screens, not the welcome (whose backdrop would be fetched).
    program.model()->setRequiresWelcome(false);
    PaintWatch paints;
    program.window().installEventFilter(&paints);
    program.start();
    ASSERT_TRUE(waitUntil([&] { return paints.painted; }));

    for (const char *library : {"libQt6WebEngineCore.so", "libavformat.so", "libavcodec.so", "libswscale.so",
             "libavfilter.so", "libheif.so", "libopencv_core.so", "libopencv_imgproc.so", "libopencv_objdetect.so", "libespeak-ng.so",
             "libpocketsphinx.so"})
        EXPECT_FALSE(isLoaded(library)) << library << " is loaded before its first use";

    // The first call to one of a library's functions loads it, and the call gets its answer.
    EXPECT_FALSE(decodeHeifPicture(QByteArray("no picture")).has_value());
    EXPECT_TRUE(isLoaded("libheif.so"));
    const QString notMedia = folder.filePath(QStringLiteral("notes.mp4"));
    QFile file(notMedia);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no media");
    file.close();
    EXPECT_THROW((void)MediaProbe::probe(notMedia), EditLabError);
    EXPECT_TRUE(isLoaded("libavformat.so"));
    EXPECT_TRUE(isLoaded("libavfilter.so")) << "FFmpeg's libraries come together";
    // The people detector's library comes with the first cut-out, its class working through the stubs' tables.
    editlab::WorkImage blank = editlab::makeWorkImage(QRect(0, 0, 320, 180));
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    editlab::fill(blank, grey);
    EXPECT_FALSE(editlab::ClassicSegmenter().segment(blank).has_value());
    EXPECT_TRUE(isLoaded("libopencv_objdetect.so"));
}
