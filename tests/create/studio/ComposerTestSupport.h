#pragma once

// A model with the runs and one connected provider whose "make_video" offers a Kling family of two variants (first
// and last frame, up to 4 reference pictures, 2 elements of up to 4 angles, element clips only on Pro, one voice
// sample, native sound) and Veo 3 (3 reference pictures, a first frame), and whose "make_image" offers three models.
#include "tests/generation/runs/RunsTestSupport.h"

namespace tessary::test {

inline constexpr char kComposerVideoTool[] = R"({"type":"object","properties":{"prompt":{"type":"string"},
  "aspect_ratio":{"type":"string","enum":["16:9","9:16"]},"duration":{"type":"integer","enum":[5,10]},
  "generate_audio":{"type":"boolean"},"reference_image_urls":{"type":"array","maxItems":4},
  "model":{"type":"string","enum":["kling_v2-pro","kling_v2-std","veo-3"],
    "x-model-inputs":{
      "kling_v2-pro":{"first_frame_url":true,"last_frame_url":true,"reference_image_urls":4,"kling_elements":2,"kling_voice_urls":1},
      "kling_v2-std":{"first_frame_url":true,"last_frame_url":true,"reference_image_urls":4,"kling_elements":2,"kling_voice_urls":1},
      "veo-3":{"first_frame_url":true,"reference_image_urls":3}}}}})";
inline constexpr char kComposerImageTool[] = R"({"type":"object","properties":{"prompt":{"type":"string"},
  "model":{"type":"string","enum":["flux-pro","imagen-4","seedream-4"],"default":"imagen-4",
    "x-enum-labels":{"flux-pro":"Flux Pro","imagen-4":"Imagen 4"}}}})";

inline TessaryRemoteConfiguration composerConfiguration()
{
    auto managed = managedProvider("{44444444-4444-4444-4444-444444444444}", "managed");
    MCPToolPolicy policy;
    policy.name = QStringLiteral("make_video");
    VideoCapabilityConfiguration pro;
    pro.family = QStringLiteral("kling");
    pro.familyLabel = QStringLiteral("Kling 2");
    pro.variantLabel = QStringLiteral("Pro");
    pro.elementVideos = true;
    pro.maximumElementImages = 4;
    VideoCapabilityConfiguration standard = pro;
    standard.variantLabel = QStringLiteral("Standard");
    standard.elementVideos = false;
    policy.modelVideoCapabilities = std::map<QString, VideoCapabilityConfiguration>{
        {QStringLiteral("kling_v2-pro"), pro}, {QStringLiteral("kling_v2-std"), standard}};
    // A provider with policies offers only the tools they name.
    MCPToolPolicy pictures;
    pictures.name = QStringLiteral("make_image");
    managed.toolPolicies = {policy, pictures};
    TessaryRemoteConfiguration document = runsConfiguration({managed});
    document.routing.aliases.aspectRatio = {QStringLiteral("aspect_ratio")};
    document.routing.aliases.duration = {QStringLiteral("duration")};
    document.features.referenceImages = true;
    return document;
}

struct ComposerFixture : RunsFixture {
    ComposerFixture()
        : RunsFixture(composerConfiguration())
    {
        connectTools({runsTool("make_video", kComposerVideoTool), runsTool("make_image", kComposerImageTool)});
    }
    // A video draft on a model of make_video.
    void useVideo(const char *model)
    {
        editDraft([](GenerationDraft &draft) { draft.kind = CreationKind::video; });
        runs->selectSource(provider.id, QStringLiteral("make_video"), QString::fromLatin1(model));
    }
    void addReferences(ReferenceRole role, int count)
    {
        editDraft([&](GenerationDraft &draft) {
            for (int index = 0; index < count; ++index)
                draft.references.push_back(runsReference(role));
        });
    }
};

} // namespace tessary::test
