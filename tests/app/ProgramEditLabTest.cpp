// What the program hands the Studio's documents: the environment made from the program's model draws transitions,
// effects and animations with the looks' picture services, in the preview and the export alike, and captions
// through the program's transcriber.
#include "Tessary/app/Program.h"
#include "Tessary/editlab/document/EditLabEnvironment.h"
#include "Tessary/editlab/jobs/StandardSoundColourJobs.h"
#include "Tessary/editlab/looks/LooksPictureOps.h"
#include "Tessary/model/AppModel.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

TEST(ProgramEditLab, StudioDocumentsDrawWithTheLooksPictureServices)
{
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment given = AppEnvironment::forTests(folder.path());
    given.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
    Program program(given);
    ASSERT_NE(program.model(), nullptr);
    const editlab::EditLabEnvironment environment = editlab::EditLabEnvironment::forModel(*program.model());
    const auto *ops = dynamic_cast<const editlab::LooksPictureOps *>(environment.pictureOps.get());
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops->pixelScale(), 1);
    EXPECT_TRUE(environment.makePreview);
    // Captions hear the film through the program's own transcriber.
    EXPECT_NE(dynamic_cast<editlab::StandardSoundColourJobs *>(environment.soundColourJobs.get()), nullptr);
}
