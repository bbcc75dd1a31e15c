// The generation values: stored records against golden files, the media keys and the merge of the local and the
// remote library, account names, the draft, music values and run states.
#include "Tessary/generation/data/ConnectedAccountProfile.h"
#include "Tessary/generation/data/ContentObjectKey.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/generation/data/GenerationState.h"
#include "Tessary/generation/data/MusicValues.h"
#include "Tessary/generation/data/PendingGeneration.h"
#include "Tessary/platform/TextForms.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace tessary;
using tessary::test::sourcePath;

namespace {

// Reads a record from the source tree, so the tests do not depend on the working directory. A file
// that cannot be opened throws with its name, which is clearer than a parse error over no bytes.
JSONValue goldenRecord(const char *name)
{
    QFile file(sourcePath(QStringLiteral("tests/generation/data/golden/") + QString::fromLatin1(name)));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("missing golden file ") + name);
    return JSONValue::parse(file.readAll());
}

// The golden record with one member changed. No value erases the member, while a JSON null is
// stored as null, so a case can tell a missing member from a null one.
JSONValue goldenWith(const char *name, const char *key, std::optional<JSONValue> value)
{
    JSONValue::Object object = *goldenRecord(name).asObject();
    if (value)
        object[QString::fromLatin1(key)] = *value;
    else
        object.erase(QString::fromLatin1(key));
    return JSONValue(std::move(object));
}

// Builds the assets for the preview and merge tests. Short names such as "L1" are not UUIDs, so
// QUuid turns them into the null id; the title carries the name, and the merge table compares
// titles.
GeneratedAsset assetAt(const char *id, std::optional<QString> remoteID, std::optional<QString> source,
    std::optional<QString> thumbnail = std::nullopt)
{
    GeneratedAsset asset;
    asset.id = QUuid(QString::fromLatin1(id));
    // One shared creation date, so that it cannot decide anything when two lists are merged.
    asset.createdAt = dateFromReferenceSeconds(0);
    asset.remoteID = std::move(remoteID);
    // With no source the address stays unset, which is not the same as an empty QUrl.
    if (source)
        asset.sourceURL = QUrl(*source);
    if (thumbnail)
        asset.thumbnailURL = QUrl(*thumbnail);
    asset.title = QString::fromLatin1(id);
    return asset;
}

// Reduces a list to its titles in order, so one comparison checks which assets are left and where
// they stand.
QStringList titles(const std::vector<GeneratedAsset> &assets)
{
    QStringList list;
    for (const auto &asset : assets)
        list.append(asset.title);
    return list;
}

} // namespace

TEST(GenerationRecordGolden, RecordsReadBackAsTheGoldenFiles)
{
    // Written back, each record is its golden file member for member: upper-case UUIDs, 2001-based dates, absent
    // optionals left out, the capitalised creation kind.
    const JSONValue asset = goldenRecord("generated-asset.json");
    // Parsed values are compared, not bytes, so the spacing of the golden file plays no part.
    EXPECT_EQ(GeneratedAsset::fromJSON(asset).toJSON(), asset);
    const JSONValue minimal = goldenRecord("generated-asset-minimal.json");
    EXPECT_EQ(GeneratedAsset::fromJSON(minimal).toJSON(), minimal);
    const JSONValue pending = goldenRecord("pending-generation.json");
    // The pending reader returns an optional, so it must be checked before the next lines
    // dereference it.
    ASSERT_TRUE(PendingGeneration::fromJSON(pending));
    EXPECT_EQ(PendingGeneration::fromJSON(pending)->toJSON(), pending);
    EXPECT_EQ(PendingGeneration::fromJSON(pending)->toJSON()["kind"], JSONValue("Music"));
    const JSONValue profile = goldenRecord("account-profile.json");
    EXPECT_EQ(ConnectedAccountProfile::fromJSON(profile).toJSON(), profile);

    const GeneratedAsset read = GeneratedAsset::fromJSON(asset);
    // The date is 760000000.25 seconds after the start of 2001. The extra 250 milliseconds show
    // that fractions of a second survive reading.
    EXPECT_EQ(read.createdAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(760000000250));
    // A pixel size may be fractional and must not be rounded to a whole number.
    EXPECT_EQ(read.pixelHeight, 1080.5);
    EXPECT_EQ(GeneratedAsset::fromJSON(read.toJSON()), read);
    // A value made in the program writes its ids in upper case whatever QUuid prints.
    GeneratedAsset made = read;
    // QUuid takes the id in braces and lower case; the record must hold it without braces and in
    // capitals.
    made.id = QUuid(QStringLiteral("{5b0d6c41-9a7e-4f7b-8c43-2e1d3f4a5b6c}"));
    EXPECT_EQ(made.toJSON()["id"], JSONValue("5B0D6C41-9A7E-4F7B-8C43-2E1D3F4A5B6C"));
}

TEST(GenerationRecordGolden, AssetsReadStrictly)
{
    // Each row changes one member of a readable record. A thumbnail that is missing or null means
    // there is none, but an empty or malformed address makes the record unreadable. The
    // capitalised "Video" is refused here, although the creation kind of a pending record has to
    // be capitalised. Ids may be read in either letter case.
    const struct {
        const char *name;
        const char *key;
        std::optional<JSONValue> value;
        bool readable;
    } cases[] = {
        {"no title", "title", std::nullopt, false},
        {"no prompt", "prompt", std::nullopt, false},
        {"no providerName", "providerName", std::nullopt, false},
        {"no createdAt", "createdAt", std::nullopt, false},
        {"kind capitalised", "kind", JSONValue("Video"), false},
        {"kind unknown text", "kind", JSONValue("sculpture"), false},
        {"thumbnail not a URL", "thumbnailURL", JSONValue("http://exa mple.com/%zz"), false},
        {"thumbnail empty", "thumbnailURL", JSONValue(""), false},
        {"pixel width as text", "pixelWidth", JSONValue("1920"), false},
        {"favorite as text", "favorite", JSONValue("true"), false},
        {"id in lower case", "id", JSONValue("5b0d6c41-9a7e-4f7b-8c43-2e1d3f4a5b6c"), true},
        {"thumbnail missing", "thumbnailURL", std::nullopt, true},
        {"thumbnail null", "thumbnailURL", JSONValue(nullptr), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const JSONValue json = goldenWith("generated-asset.json", c.key, c.value);
        if (!c.readable) {
            EXPECT_THROW((void)GeneratedAsset::fromJSON(json), JSONDecodeError);
            // An unreadable row has no asset to look at, and reading it again below would throw
            // out of the test.
            continue;
        }
        const GeneratedAsset asset = GeneratedAsset::fromJSON(json);
        // Missing and null end up the same: no value in the asset, and no thumbnailURL member when
        // it is written, so a stored null is not carried over.
        if (QByteArray(c.key) == "thumbnailURL") {
            EXPECT_FALSE(asset.thumbnailURL.has_value());
            EXPECT_EQ(asset.toJSON().find("thumbnailURL"), nullptr);
        }
    }
    // The same strictness holds for the other two records: the creation kind in lower case and an
    // avatar address of one space are both refused.
    EXPECT_THROW((void)PendingGeneration::decode(goldenWith("pending-generation.json", "kind", JSONValue("music"))), JSONDecodeError);
    EXPECT_THROW((void)ConnectedAccountProfile::fromJSON(goldenWith("account-profile.json", "avatarURL", JSONValue(" "))), JSONDecodeError);
    // Removes two optional members at once. The entry stays readable and both read as no value, so
    // an absent keepsStatusTool can be told from a stored false.
    JSONValue::Object withoutFlags = *goldenRecord("pending-generation.json").asObject();
    withoutFlags.erase(QStringLiteral("keepsStatusTool"));
    withoutFlags.erase(QStringLiteral("aspectRatio"));
    const auto bare = PendingGeneration::fromJSON(JSONValue(withoutFlags));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->keepsStatusTool.has_value());
    EXPECT_FALSE(bare->aspectRatio.has_value());
}

TEST(GeneratedAssetValues, PreviewURLPrefersTheLocalCopy)
{
    // The addresses are added from the weakest to the strongest: the source is used until a
    // thumbnail is set, and the thumbnail until there is a local file. Set in another order, the
    // steps would not show which one wins.
    GeneratedAsset asset = assetAt("1", std::nullopt, QStringLiteral("https://a.example/s.mp4"));
    EXPECT_EQ(asset.previewURL(), QUrl(QStringLiteral("https://a.example/s.mp4")));
    asset.thumbnailURL = QUrl(QStringLiteral("https://a.example/t.jpg"));
    EXPECT_EQ(asset.previewURL(), QUrl(QStringLiteral("https://a.example/t.jpg")));
    asset.localURL = QUrl::fromLocalFile(QStringLiteral("/tmp/x.mp4"));
    EXPECT_EQ(asset.previewURL(), QUrl::fromLocalFile(QStringLiteral("/tmp/x.mp4")));
    // With no address at all there is no preview, not an empty QUrl.
    EXPECT_FALSE(assetAt("2", std::nullopt, std::nullopt).previewURL().has_value());
}

TEST(ContentObjectKey, HostsPrefixesAndResizedCopies)
{
    // A made-up storage keeps the table independent of the service's own hosts. On the two content
    // hosts the path leads to the key directly; on the storage host it must first pass the bucket
    // prefix.
    const ContentStorage storage{{QStringLiteral("media.example.com"), QStringLiteral("cdn.example.com")},
        QStringLiteral("storage.example.net"), QStringLiteral("/bucket-a")};
    // The key is the path without leading slashes, bucket or resize part. For
    // /resized/640x360/u/7/clip.jpg, "resized" and the size segment go, which leaves u/7/clip.jpg.
    // If nothing follows the size, or the path is only a slash, there is no key. The letter case
    // of the host does not matter, and the right storage host with another bucket gives no key.
    const struct {
        const char *url;
        std::optional<QString> key;
    } cases[] = {
        {"https://media.example.com/u/7/clip.mp4", QStringLiteral("u/7/clip.mp4")},
        {"https://CDN.Example.com//u/7/clip.mp4", QStringLiteral("u/7/clip.mp4")},
        {"https://media.example.com/resized/640x360/u/7/clip.jpg", QStringLiteral("u/7/clip.jpg")},
        {"https://media.example.com/resized/640x360", std::nullopt},
        {"https://media.example.com/", std::nullopt},
        {"https://storage.example.net/bucket-a/u/7/clip.mp4", QStringLiteral("u/7/clip.mp4")},
        {"https://storage.example.net/bucket-a/resized/w=200/u/7/a.png", QStringLiteral("u/7/a.png")},
        {"https://storage.example.net/other-bucket/u/7/clip.mp4", std::nullopt},
        {"https://elsewhere.example.org/u/7/clip.mp4", std::nullopt},
        {"file:///home/u/clip.mp4", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(contentObjectKey(QUrl(QString::fromLatin1(c.url)), storage), c.key);
    }
}

TEST(GeneratedAssetValues, MergeAssetListsTable)
{
    // The merge is not handed a storage, so the row about resized copies takes a host from the
    // service's own list. The second argument is used only when that list is empty.
    const QString host = ContentStorage::service().contentHosts.value(0, QStringLiteral("unlisted.example"));
    // The two addresses have different paths, so comparing paths cannot pair them. What they share
    // is the object key u/9/long-object-key.mp4.
    const QString resized = QStringLiteral("https://") + host + QStringLiteral("/resized/320/u/9/long-object-key.mp4");
    const QString original = QStringLiteral("https://") + host + QStringLiteral("/u/9/long-object-key.mp4");
    // A pair is found by remote id, by object key or by a path longer than 12 characters.
    // "/abcdefg.mp4" has 12 with its slash and does not match, "/abcdefgh.mp4" has 13 and does.
    // Short paths are too likely to be alike by chance. File addresses do not pair up even when
    // they are identical.
    const struct {
        const char *name;
        // A local asset keeps its place in the list, but its matching remote copy fills that
        // place. If a second local asset matches the same copy, it is dropped: L1, L2, L3 with R1
        // for the first two gives R1, L3.
        std::vector<GeneratedAsset> local;
        // Remote assets without a partner follow after the local ones, so R0 ends up behind R1 in
        // the shared path row. Duplicates inside the remote list are left alone, as the row with
        // no local assets shows.
        std::vector<GeneratedAsset> remote;
        QStringList expected;
    } cases[] = {
        {"same remote id, remote copy replaces local",
            {assetAt("L1", QStringLiteral("r1"), QStringLiteral("https://x.example/a-long-local-path.mp4"))},
            {assetAt("R1", QStringLiteral("r1"), QStringLiteral("https://y.example/other-long-path.mp4"))}, {"R1"}},
        {"shared media path",
            {assetAt("L1", std::nullopt, QStringLiteral("https://x.example/media/shared-clip.mp4"))},
            {assetAt("R0", std::nullopt, QStringLiteral("https://z.example/nothing-in-common.mp4")),
                assetAt("R1", std::nullopt, QStringLiteral("https://y.example/media/shared-clip.mp4"))},
            {"R1", "R0"}},
        {"object key shared by a resized copy", {assetAt("L1", std::nullopt, resized)},
            {assetAt("R1", std::nullopt, original)}, {"R1"}},
        {"12-character paths are too short", {assetAt("L1", std::nullopt, QStringLiteral("https://x.example/abcdefg.mp4"))},
            {assetAt("R1", std::nullopt, QStringLiteral("https://y.example/abcdefg.mp4"))}, {"L1", "R1"}},
        {"13-character paths match", {assetAt("L1", std::nullopt, QStringLiteral("https://x.example/abcdefgh.mp4"))},
            {assetAt("R1", std::nullopt, QStringLiteral("https://y.example/abcdefgh.mp4"))}, {"R1"}},
        {"second local match dropped",
            {assetAt("L1", QStringLiteral("r1"), std::nullopt), assetAt("L2", QStringLiteral("r1"), std::nullopt),
                assetAt("L3", std::nullopt, std::nullopt)},
            {assetAt("R1", QStringLiteral("r1"), std::nullopt)}, {"R1", "L3"}},
        {"file addresses never match",
            {assetAt("L1", std::nullopt, QStringLiteral("file:///home/someone/media/clip-0001.mp4"))},
            {assetAt("R1", std::nullopt, QStringLiteral("file:///home/someone/media/clip-0001.mp4"))}, {"L1", "R1"}},
        {"empty remote list", {assetAt("L1", std::nullopt, std::nullopt), assetAt("L2", std::nullopt, std::nullopt)}, {},
            {"L1", "L2"}},
        {"empty local list keeps remote duplicates", {},
            {assetAt("R1", QStringLiteral("r1"), std::nullopt), assetAt("R2", QStringLiteral("r1"), std::nullopt)},
            {"R1", "R2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(titles(mergeAssetLists(c.local, c.remote)), c.expected);
    }

    // The local thumbnail survives only when the remote copy has none; every other field is the remote one.
    GeneratedAsset local = assetAt("L1", QStringLiteral("r1"), std::nullopt, QStringLiteral("https://x.example/t.jpg"));
    // Set so that the check below can show it is lost: the remote copy has no favorite, and the
    // local one must not fill the gap.
    local.favorite = true;
    const GeneratedAsset bare = assetAt("R1", QStringLiteral("r1"), std::nullopt);
    const auto merged = mergeAssetLists({local}, {bare});
    // Two results would mean the pair was not matched, and the checks on the first element would
    // then look at the wrong asset.
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].thumbnailURL, local.thumbnailURL);
    EXPECT_EQ(merged[0].id, bare.id);
    EXPECT_FALSE(merged[0].favorite.has_value());
    const GeneratedAsset withThumbnail = assetAt("R1", QStringLiteral("r1"), std::nullopt, QStringLiteral("https://y.example/r.jpg"));
    // The opposite case: both copies have a thumbnail, and the remote one wins.
    EXPECT_EQ(mergeAssetLists({local}, {withThumbnail})[0].thumbnailURL, withThumbnail.thumbnailURL);
}

TEST(ConnectedAccountProfileValues, DisplayNameAndInitialsFallBack)
{
    // The display name is the account name, then the e-mail, then the provider name. A blank name
    // or e-mail counts as missing, and the e-mail is trimmed. Initials come from the first two
    // words at most, in capitals, so "ada king lovelace" gives AK. The provider name is the last
    // resort and is used as it stands: three spaces stay three spaces, with one space as the
    // initial.
    const struct {
        const char *name;
        std::optional<QString> accountName;
        std::optional<QString> email;
        QString providerName;
        QString displayName;
        QString initials;
    } cases[] = {
        {"three words", QStringLiteral("ada king lovelace"), std::nullopt, QStringLiteral("P"), QStringLiteral("ada king lovelace"), QStringLiteral("AK")},
        {"one word", QStringLiteral("émile"), std::nullopt, QStringLiteral("P"), QStringLiteral("émile"), QStringLiteral("É")},
        {"blank name, padded e-mail", QStringLiteral("   "), QStringLiteral("  a@b.example \n"), QStringLiteral("P"), QStringLiteral("a@b.example"), QStringLiteral("A")},
        {"neither", std::nullopt, std::nullopt, QStringLiteral("vemaris"), QStringLiteral("vemaris"), QStringLiteral("V")},
        {"provider name of spaces", std::nullopt, QStringLiteral(""), QStringLiteral("   "), QStringLiteral("   "), QStringLiteral(" ")},
        {"nothing at all", std::nullopt, std::nullopt, QString(), QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new profile for each row, so no name or e-mail is left over from the row before.
        ConnectedAccountProfile profile;
        profile.providerName = c.providerName;
        profile.name = c.accountName;
        profile.email = c.email;
        EXPECT_EQ(profile.displayName(), c.displayName);
        EXPECT_EQ(profile.initials(), c.initials);
    }
}

TEST(CreationValues, KindsAndRoles)
{
    EXPECT_EQ(rawValue(CreationKind::music), QStringLiteral("Music"));
    // Only the exact stored spelling is read, so the lower-case word gives no kind.
    EXPECT_FALSE(creationKindFromRawValue(u"music"));
    // Image and video count as visual, music and speech do not.
    EXPECT_TRUE(isVisual(CreationKind::image));
    EXPECT_TRUE(isVisual(CreationKind::video));
    EXPECT_FALSE(isVisual(CreationKind::music));
    EXPECT_FALSE(isVisual(CreationKind::speech));
    // The stored text and the symbol name of a role are separate values; changing how a role is
    // drawn must not change what is stored.
    EXPECT_EQ(rawValue(ReferenceRole::firstFrame), QStringLiteral("First frame"));
    EXPECT_EQ(symbolName(ReferenceRole::firstFrame), QStringLiteral("rectangle.leadinghalf.inset.filled"));
    // Alias keys are matched with exact letter case, and a role's own name need not be one:
    // klingVoice exists as a role but is not accepted as an alias.
    EXPECT_EQ(referenceRoleFromAliasKey(u"referenceImages"), ReferenceRole::referenceImage);
    EXPECT_FALSE(referenceRoleFromAliasKey(u"ReferenceImages"));
    EXPECT_FALSE(referenceRoleFromAliasKey(u"klingVoice"));
    // Runs through the whole list of roles. Besides a role that cannot be read back, this catches
    // two roles with the same stored text, because one of them would come back as the other.
    for (const ReferenceRole role : kAllReferenceRoles)
        EXPECT_EQ(referenceRoleFromRawValue(rawValue(role)), role);
}

TEST(GenerationDraftValues, DefaultsAndReferenceOrder)
{
    // These values are what a person sees before changing anything, so a changed default has to be
    // changed here as well.
    const GenerationDraft draft = GenerationDraft::defaultDraft();
    EXPECT_EQ(draft.kind, CreationKind::image);
    EXPECT_EQ(draft.prompt, QStringLiteral("A solitary figure above the Atlantic, silk moving in the wind, early morning "
                                           "haze, cinematic fashion editorial."));
    EXPECT_EQ(draft.aspectRatio, QStringLiteral("4:5"));
    EXPECT_EQ(draft.durationSeconds, 5);
    EXPECT_EQ(draft.imageQuality, QStringLiteral("high"));
    EXPECT_EQ(draft.imageResolution, QStringLiteral("2K"));
    EXPECT_EQ(draft.imageBackground, QStringLiteral("auto"));
    EXPECT_EQ(draft.imageCount, 1);
    EXPECT_EQ(draft.videoResolution, QStringLiteral("1080p"));
    EXPECT_EQ(draft.videoBitrate, QStringLiteral("high"));
    EXPECT_TRUE(draft.instrumental);
    EXPECT_EQ(draft.musicMode, MusicMode::simple);
    EXPECT_EQ(draft.soundKey, QStringLiteral("Any"));
    EXPECT_FALSE(draft.weirdness || draft.styleWeight || draft.soundTempo);
    EXPECT_TRUE(draft.allReferences().empty());

    // Gives each reference a new id, so two calls with the same name make different assets. The
    // name is also the label, which lets the test read the order as letters.
    const auto reference = [](const char *name, ReferenceRole role) {
        return ReferenceAsset{QUuid::createUuid(), QUrl(QStringLiteral("https://r.example/") + QString::fromLatin1(name)), role, QString::fromLatin1(name)};
    };
    GenerationDraft attached = draft;
    // The letters are handed out in the order the references are expected back: the plain ones,
    // then those of the elements, then the voices.
    attached.references = {reference("a", ReferenceRole::reference), reference("b", ReferenceRole::firstFrame)};
    attached.klingElements = {KlingElementDraft{QUuid::createUuid(), QStringLiteral("Element 1"),
        {reference("c", ReferenceRole::klingElementImage), reference("d", ReferenceRole::klingElementImage),
            reference("e", ReferenceRole::klingElementImage)}}};
    attached.klingVoices = {reference("f", ReferenceRole::klingVoice)};
    QStringList labels;
    // Gathers one flat list from three places and keeps the order within each, so a to f come out
    // in sequence.
    for (const auto &entry : attached.allReferences())
        labels.append(entry.label);
    EXPECT_EQ(labels, QStringList({"a", "b", "c", "d", "e", "f"}));
    // An element with images alone has no video. The answer follows from the roles of its
    // references, so swapping them for one with the video role turns it to true.
    EXPECT_FALSE(attached.klingElements[0].hasVideo());
    attached.klingElements[0].references = {reference("g", ReferenceRole::klingElementVideo)};
    EXPECT_TRUE(attached.klingElements[0].hasVideo());

    ReferenceAsset first = reference("a", ReferenceRole::reference);
    // A copy keeps the id, the address and the role, so the label is the only difference. That the
    // two are unequal shows that the label counts.
    ReferenceAsset relabelled = first;
    relabelled.label = QStringLiteral("other");
    EXPECT_NE(first, relabelled);
}

TEST(GenerationDraftValues, AdvancedMusicPromptAndInstrumental)
{
    // The prompt falls back from the style to the first line of lyrics with words in it, then to
    // the title. All three are set up here, and the later steps take them away or put them back
    // one at a time.
    GenerationDraft draft;
    draft.musicMode = MusicMode::advanced;
    draft.musicStyle = QStringLiteral("   ");
    // The style is blank, so the lyrics are searched. The section mark in brackets and the blank
    // line are passed over, and the next line is trimmed to "first words here". The mixed line
    // endings must not leave a carriage return in the result.
    draft.lyrics = QStringLiteral("[Chorus]\r\n\r\n\t  first words here  \nsecond");
    draft.musicTitle = QStringLiteral("  Title ");
    EXPECT_EQ(draft.advancedMusicPrompt(), QStringLiteral("first words here"));
    // The Unicode line separator also ends a line. Read as one line, the two section marks might
    // pass for words; as two lines both are skipped, and the trimmed title is used.
    draft.lyrics = QStringLiteral("[Verse]\u2028[Chorus]\n");
    EXPECT_EQ(draft.advancedMusicPrompt(), QStringLiteral("Title"));
    // The style comes first again and is cut from 600 to 500 characters.
    draft.musicStyle = QString(600, u'x');
    EXPECT_EQ(draft.advancedMusicPrompt(), QString(500, u'x'));
    // Characters as the person sees them: a letter with a combining accent is one.
    draft.musicStyle = QString();
    for (int i = 0; i < 600; ++i)
        draft.musicStyle += QStringLiteral(u"e\u0301");
    // The cut keeps 500 letters, each stored as two UTF-16 units, hence a size of 1000. Counting
    // units would have kept only 250 letters.
    EXPECT_EQ(draft.advancedMusicPrompt().size(), 1000);

    // In advanced mode the lyrics decide, not the switch, so the switch is set against the
    // expected answer both times: off with blank lyrics is still instrumental, on with "la" is
    // not.
    draft.instrumental = false;
    draft.lyrics = QStringLiteral(" \n\t ");
    EXPECT_TRUE(draft.effectiveInstrumental());
    draft.instrumental = true;
    draft.lyrics = QStringLiteral("la");
    EXPECT_FALSE(draft.effectiveInstrumental());
    // In simple mode the lyrics left over from the step before are ignored and the switch stands.
    draft.musicMode = MusicMode::simple;
    EXPECT_TRUE(draft.effectiveInstrumental());
}

TEST(MusicValuesTest, VoicesInspirationsAndSpacing)
{
    // With no id member the voice_id serves as the id too, and a number becomes text: 77 gives
    // "77". The text "true" is not the boolean true, so this voice is not ready.
    const auto voice = MusicVoice::fromJSON(JSONValue::parse(R"({"voice_id": 77, "name": "Mine", "ready": "true"})"));
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->id, QStringLiteral("77"));
    EXPECT_EQ(voice->voiceID, QStringLiteral("77"));
    EXPECT_FALSE(voice->ready);
    // Without any id there is no voice, even if it has a name. An array is refused even though it
    // contains the word id.
    EXPECT_FALSE(MusicVoice::fromJSON(JSONValue::parse(R"({"name": "x"})")));
    EXPECT_FALSE(MusicVoice::fromJSON(JSONValue::parse(R"(["id"])")));
    // The fallback works in one direction only: an id does not fill in a missing voiceID. An image
    // address that cannot be read is dropped and the voice is kept, which is more lenient than the
    // stored records, where a bad address fails the whole read.
    const auto full = MusicVoice::fromJSON(JSONValue::parse(
        R"({"id": "v1", "ready": true, "preview_audio_url": "https://a.example/p.mp3", "image_url": "not a url %%", "error": "x"})"));
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->ready);
    EXPECT_FALSE(full->voiceID);
    EXPECT_EQ(full->previewAudio, QUrl(QStringLiteral("https://a.example/p.mp3")));
    EXPECT_FALSE(full->image);

    // The address and the failure are set independently, because an item may have an address and
    // still have failed.
    const auto inspo = [](MusicInspo::Kind kind, std::optional<QString> url, std::optional<QString> failure = std::nullopt) {
        MusicInspo value;
        value.id = QUuid::createUuid();
        value.kind = kind;
        if (url)
            value.url = QUrl(*url);
        value.failure = std::move(failure);
        return value;
    };
    using K = MusicInspo::Kind;
    // Five images are the limit for images, and they do not stop a video from being added.
    std::vector<MusicInspo> list(5, inspo(K::image, QStringLiteral("https://a.example/i.png")));
    EXPECT_FALSE(MusicInspo::canAdd(K::image, list));
    EXPECT_TRUE(MusicInspo::canAdd(K::video, list));
    for (int i = 0; i < 4; ++i)
        list.push_back(inspo(K::audio, QStringLiteral("https://a.example/s.mp3")));
    // Beside the five images there are four sounds, and a fifth is still allowed. The video then
    // makes ten items, and sounds are refused although there are still only four. The limit
    // therefore does not depend on the number of sounds alone.
    EXPECT_TRUE(MusicInspo::canAdd(K::audio, list));
    list.push_back(inspo(K::video, QStringLiteral("https://a.example/v.mp4")));
    EXPECT_FALSE(MusicInspo::canAdd(K::audio, list));

    // Left out are the image that failed, although it has an address, and the image with no
    // address. Of the two good videos only the first is passed on.
    const auto arguments = MusicInspo::urlArguments({inspo(K::image, QStringLiteral("https://a.example/1.png")),
        inspo(K::image, QStringLiteral("https://a.example/2.png"), QStringLiteral("upload failed")),
        inspo(K::image, std::nullopt), inspo(K::video, QStringLiteral("https://a.example/1.mp4")),
        inspo(K::video, QStringLiteral("https://a.example/2.mp4"))});
    // The whole map is compared, so a kind with nothing to send must have no entry at all, not an
    // empty list.
    const std::map<QString, QStringList> expected{{QStringLiteral("image_urls"), {QStringLiteral("https://a.example/1.png")}},
        {QStringLiteral("video_urls"), {QStringLiteral("https://a.example/1.mp4")}}};
    EXPECT_EQ(arguments, expected);

    // Without a description the prompt ends after the title, with no colon. A longer description
    // is cut, here from 400 characters to 300.
    EXPECT_EQ(MusicInspo::filmScorePrompt(QStringLiteral("Harbour"), QString()), QStringLiteral("A film score for \"Harbour\""));
    EXPECT_EQ(MusicInspo::filmScorePrompt(QStringLiteral("H"), QString(400, u's')), QStringLiteral("A film score for \"H\": ") + QString(300, u's'));

    std::vector<QUrl> frames;
    // Eleven frames give the positions 0 to 10, which makes the steps below easy to follow.
    for (int i = 0; i < 11; ++i)
        frames.push_back(QUrl(QStringLiteral("https://f.example/%1.jpg").arg(i)));
    const std::vector<QUrl> picked = evenlySpaced(frames, 5);
    // Five picks over ten steps lie 2.5 apart: 0, 2.5, 5, 7.5 and 10. Halves round up, so the
    // frames are 0, 3, 5, 8 and 10, with the first and the last included.
    const std::vector<QUrl> expectedFrames{frames[0], frames[3], frames[5], frames[8], frames[10]};
    EXPECT_EQ(picked, expectedFrames);
    const std::vector<QUrl> three(frames.begin(), frames.begin() + 3);
    // When there are fewer frames than asked for, they come back unchanged and none is repeated.
    // Asking for none gives an empty list.
    EXPECT_EQ(evenlySpaced(three, 5), three);
    EXPECT_TRUE(evenlySpaced(frames, 0).empty());

    // The length is checked first because an index follows. "Any" is at 0 and the minor keys fill
    // 13 to 24, from Cm to Bm, which leaves twelve places between them.
    ASSERT_EQ(soundKeyChoices().size(), 25);
    EXPECT_EQ(soundKeyChoices().front(), QStringLiteral("Any"));
    EXPECT_EQ(soundKeyChoices()[13], QStringLiteral("Cm"));
    EXPECT_EQ(soundKeyChoices().back(), QStringLiteral("Bm"));
}

TEST(GenerationStateValues, EqualityByCaseAndPayload)
{
    // Two states are equal when both the case and everything it carries are equal. Progress that
    // is absent is not the same as progress with a value.
    EXPECT_EQ(GenerationState::running(QStringLiteral("r")), GenerationState::running(QStringLiteral("r")));
    EXPECT_EQ(GenerationState::running(QStringLiteral("r"), 0.5), GenerationState::running(QStringLiteral("r"), 0.5));
    EXPECT_NE(GenerationState::running(QStringLiteral("r"), 0.5), GenerationState::running(QStringLiteral("r")));
    // NaN does not equal itself, so two states with NaN as progress differ even when built alike.
    // Code that compares states to detect a change would see one each time.
    EXPECT_NE(GenerationState::running(QStringLiteral("r"), std::nan("")), GenerationState::running(QStringLiteral("r"), std::nan("")));
    EXPECT_EQ(GenerationState::idle(), GenerationState::idle());
    EXPECT_NE(GenerationState::idle(), GenerationState::completed());
    EXPECT_NE(GenerationState::failed(QStringLiteral("a")), GenerationState::failed(QStringLiteral("b")));
    // The text is the same and only the case differs, so the case must be compared as well as the
    // text.
    EXPECT_NE(GenerationState::preparing(QStringLiteral("a")), GenerationState::quoting(QStringLiteral("a")));

    GenerationQuote quote;
    quote.tool = MCPTool{QStringLiteral("make_video"), QStringLiteral("Makes a clip"), JSONValue::object({})};
    quote.operationID = QStringLiteral("op-1");
    // A copy with only the operation id changed: a confirmation for one operation must not pass
    // for that of another.
    GenerationQuote changed = quote;
    changed.operationID = QStringLiteral("op-2");
    EXPECT_EQ(GenerationState::needsConfirmation(quote), GenerationState::needsConfirmation(quote));
    EXPECT_NE(GenerationState::needsConfirmation(quote), GenerationState::needsConfirmation(changed));
    GenerationQuote undescribed = quote;
    // The comparison reaches into the tool, and a missing description differs from one with text.
    undescribed.tool.description.reset();
    EXPECT_NE(quote, undescribed);

    // Busy depends on the case, even with an empty text. While a confirmation is awaited, the next
    // move is the person's, so that state is not busy, and neither is a completed one.
    EXPECT_TRUE(GenerationState::quoting(QString()).isBusy());
    EXPECT_FALSE(GenerationState::needsConfirmation(quote).isBusy());
    EXPECT_FALSE(GenerationState::completed().isBusy());
}
