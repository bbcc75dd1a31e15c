// Hostile and damaged project files: every member of a full project replaced by values of every kind or removed,
// every truncation, random byte edits and random JSON built from the recipe's own keys. Each input either reads or
// is refused with EditRecipeError (never another exception, a crash or a sanitizer report); a recipe that reads
// writes back and reads again to the same value, and it differs from the original exactly when its file does.

#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editlab/recipe/EditRecipeError.h"
#include "Tessary/mcp/JSONValue.h"

#include "tests/editlab/recipe/EditRecipeTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <variant>
#include <vector>

namespace tessary {
namespace {

using Step = std::variant<QString, std::size_t>;
using MemberPath = std::vector<Step>;

void collectPaths(const JSONValue &value, MemberPath &prefix, std::vector<MemberPath> &paths)
{
    if (const auto *object = value.asObject()) {
        for (const auto &[key, member] : *object) {
            prefix.emplace_back(key);
            paths.push_back(prefix);
            collectPaths(member, prefix, paths);
            prefix.pop_back();
        }
    } else if (const auto *array = value.asArray()) {
        for (std::size_t i = 0; i < array->size(); ++i) {
            prefix.emplace_back(i);
            paths.push_back(prefix);
            collectPaths((*array)[i], prefix, paths);
            prefix.pop_back();
        }
    }
}

// The value with the member at `path` replaced, or removed when `replacement` is none.
JSONValue mutated(const JSONValue &value, const MemberPath &path, std::size_t depth,
    const std::optional<JSONValue> &replacement)
{
    const Step &step = path[depth];
    const bool last = depth + 1 == path.size();
    if (const auto *key = std::get_if<QString>(&step)) {
        JSONValue::Object object = *value.asObject();
        if (last && !replacement)
            object.erase(*key);
        else
            object[*key] = last ? *replacement : mutated(object[*key], path, depth + 1, replacement);
        return JSONValue(std::move(object));
    }
    const std::size_t index = std::get<std::size_t>(step);
    JSONValue::Array array = *value.asArray();
    if (last && !replacement)
        array.erase(array.begin() + std::ptrdiff_t(index));
    else
        array[index] = last ? *replacement : mutated(array[index], path, depth + 1, replacement);
    return JSONValue(std::move(array));
}

struct Outcome {
    std::optional<EditRecipe> recipe;
    QByteArray written;
};

// Reads the bytes; a recipe that reads must write and read back equal.
Outcome checkedRead(const QByteArray &bytes)
{
    Outcome outcome;
    try {
        outcome.recipe = EditRecipe::fromProjectFile(bytes);
    } catch (const EditRecipeError &) {
        return outcome;
    } catch (const std::exception &error) {
        ADD_FAILURE() << "unexpected exception " << error.what() << " for " << bytes.left(300).constData();
        return outcome;
    }
    try {
        outcome.written = outcome.recipe->projectFileBytes();
        const EditRecipe again = EditRecipe::fromProjectFile(outcome.written);
        EXPECT_EQ(again, *outcome.recipe) << outcome.written.constData();
    } catch (const std::exception &error) {
        ADD_FAILURE() << "a read recipe did not write back: " << error.what() << " for "
                      << bytes.left(300).constData();
    }
    return outcome;
}

std::vector<std::optional<JSONValue>> replacementsOfEveryKind()
{
    return {
        std::nullopt, // removed
        JSONValue(),
        JSONValue(true),
        JSONValue(0),
        JSONValue(1.5),
        JSONValue(9007199254740994.0),
        JSONValue(1e300),
        JSONValue(""),
        JSONValue("clips/other.mov"),
        JSONValue(JSONValue::Array{}),
        JSONValue::array({1, 2, 3}),
        JSONValue::array({"x"}),
        JSONValue::array({JSONValue::array({1, 2})}),
        JSONValue(JSONValue::Object{}),
        // An object holding every required key of every record, so that nested records read too.
        JSONValue::object({{"kind", "dissolve"}, {"file", "x.mp4"}, {"at", 1}, {"t", 0}, {"start", 0},
            {"duration", 2}, {"look", JSONValue(JSONValue::Object{})}, {"color", "#00FF00"}, {"offset", 0},
            {"url", "u"}, {"segments", JSONValue(JSONValue::Array{})}}),
    };
}

TEST(EditRecipeMutation, EveryMemberReplacedByEveryKindReadsOrIsRefused)
{
    const QByteArray golden = test::goldenProjectBytes();
    const JSONValue original = JSONValue::parse(golden);
    const EditRecipe originalRecipe = EditRecipe::fromProjectFile(golden);
    std::vector<MemberPath> paths;
    MemberPath prefix;
    collectPaths(original, prefix, paths);
    ASSERT_GT(paths.size(), 200u);

    int read = 0;
    int refused = 0;
    for (const MemberPath &path : paths) {
        for (const auto &replacement : replacementsOfEveryKind()) {
            test::releaseUnwoundFrames();
            const QByteArray bytes = mutated(original, path, 0, replacement).serialized();
            const Outcome outcome = checkedRead(bytes);
            if (!outcome.recipe) {
                ++refused;
                continue;
            }
            ++read;
            // Equality visits every member the file holds: the recipe is unchanged exactly when its file is.
            EXPECT_EQ(*outcome.recipe == originalRecipe, outcome.written == golden) << bytes.constData();
        }
    }
    // Both roads are taken many times, so neither the refusals nor the round trips are checked vacuously.
    EXPECT_GT(read, 800);
    EXPECT_GT(refused, 800);
}

TEST(EditRecipeMutation, EveryTruncationReadsOrIsRefused)
{
    const QByteArray golden = test::goldenProjectBytes();
    const QByteArray compact = JSONValue::parse(golden).serialized();
    for (const QByteArray &whole : {golden, compact}) {
        for (qsizetype length = 0; length < whole.size(); ++length) {
            test::releaseUnwoundFrames();
            const Outcome outcome = checkedRead(whole.left(length));
            // A cut file is never a whole JSON document (the last byte closes the top-level object).
            EXPECT_FALSE(outcome.recipe) << length;
        }
    }
}

TEST(EditRecipeMutation, RandomByteEditsReadOrAreRefused)
{
    const QByteArray compact = JSONValue::parse(test::goldenProjectBytes()).serialized();
    static constexpr char kSignificant[] = "{}[]\":,0123456789.eE-+ntrufals\\/ \x00\xff\xc3";
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        test::releaseUnwoundFrames();
        QByteArray bytes = compact;
        const int edits = 1 + int(random() % 8);
        for (int edit = 0; edit < edits && !bytes.isEmpty(); ++edit) {
            const qsizetype at = qsizetype(random() % std::uint32_t(bytes.size()));
            const char c = kSignificant[random() % (sizeof kSignificant - 1)];
            switch (random() % 4) {
            case 0: bytes[at] = c; break;
            case 1: bytes.insert(at, c); break;
            case 2: bytes.remove(at, 1 + qsizetype(random() % 16)); break;
            default: bytes[at] = char(bytes[at] ^ char(1 << (random() % 8))); break;
            }
        }
        (void)checkedRead(bytes);
    }
}

// Random JSON made of the recipe's own keys, so that the readers' nested branches are reached, not only refusals
// at the top.
class RandomProject {
public:
    explicit RandomProject(unsigned seed) : m_random(seed) {}

    JSONValue project()
    {
        JSONValue::Object object;
        object[QStringLiteral("segments")] = list(0);
        for (int i = 0; i < 6; ++i)
            object[key()] = value(0);
        return JSONValue(std::move(object));
    }

private:
    QString key()
    {
        static const char *const kKeys[] = {"output", "segments", "overlays", "audio", "music", "loudness", "look",
            "layers", "effects", "adjustments", "media", "tracks", "background", "captionsLinked", "markers",
            "storyboard", "title", "syncedCuts", "syncedNarration", "mediaLengths", "width", "height", "fps", "file",
            "start", "end", "speed", "gainDB", "duckUnder", "mute", "role", "transform", "transition", "reversedFrom", "scene",
            "fadeIn", "fadeOut", "animIn", "animOut", "animLoop", "keyframes", "kind", "duration", "at", "track",
            "leadsDuck", "duckDB", "locked", "hidden", "muted", "offset", "url", "preset", "exposure", "lut", "gain",
            "style", "scale", "x", "y", "rotation", "flipX", "opacity", "fit", "blend", "crop", "mask", "chroma",
            "cutout", "color", "intensity", "shadow", "t", "volume", "text", "image", "size", "bold", "symbol",
            "name", "feather", "invert", "main", "audio.1", "zoom"};
        return QString::fromLatin1(kKeys[m_random() % (sizeof kKeys / sizeof *kKeys)]);
    }

    JSONValue list(int depth)
    {
        JSONValue::Array array;
        const int count = int(m_random() % 4);
        for (int i = 0; i < count; ++i)
            array.push_back(value(depth + 1));
        return JSONValue(std::move(array));
    }

    JSONValue value(int depth)
    {
        const unsigned kind = m_random() % (depth > 5 ? 6 : 8);
        switch (kind) {
        case 0: return JSONValue();
        case 1: return JSONValue(m_random() % 2 == 0);
        case 2: return JSONValue(double(int(m_random() % 2000) - 1000) / (m_random() % 2 ? 1 : 8));
        case 3: return JSONValue(QStringLiteral("clips/a.mov"));
        case 4: return JSONValue(QStringLiteral("#00FF00"));
        case 5: return JSONValue(double(m_random() % 5));
        case 6: return list(depth);
        default: {
            JSONValue::Object object;
            const int count = int(m_random() % 8);
            for (int i = 0; i < count; ++i)
                object[key()] = value(depth + 1);
            return JSONValue(std::move(object));
        }
        }
    }

    std::mt19937 m_random;
};

TEST(EditRecipeMutation, RandomProjectsOfTheRecipesOwnKeysReadOrAreRefused)
{
    RandomProject generator(7);
    for (int round = 0; round < 3000; ++round) {
        test::releaseUnwoundFrames();
        (void)checkedRead(generator.project().serialized());
    }
}

} // namespace
} // namespace tessary
