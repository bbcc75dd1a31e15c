// The film sheets' small parts without a screen: the source picker's current choice and menu, the reference chip's
// thumbnail and caption, how a reference's address is opened, and the reference type labels.
#include "Tessary/storyboard/ui/sheets/SheetBlockRules.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tessary;

namespace {

// The model is "m" in every option made here, so two options differ by id, provider, tool and
// label. The provider and label go through fromUtf8 and may hold any text; the tool and the id are
// read as Latin-1.
GenerationSourceOption source(const char *provider, const char *tool, const char *label, const char *uuid)
{
    // QUuid's string constructor gives a null id for malformed text instead of failing, so a
    // mistyped id in the constants below would not stop the tests by itself.
    return {QUuid(QString::fromLatin1(uuid)), QString::fromUtf8(provider), QString::fromLatin1(tool),
        QStringLiteral("m"), QString::fromUtf8(label)};
}

// The first and third options share the provider name "Zeta" but have different ids and tools.
// That pair is what shows that the menu groups by name and not by id.
const GenerationSourceOption zetaFast = source("Zeta", "draw", "Fast", "{00000000-0000-0000-0000-00000000000a}");
const GenerationSourceOption alphaFine = source("alpha", "paint", "Fine", "{00000000-0000-0000-0000-00000000000b}");
const GenerationSourceOption zetaSharp = source("Zeta", "draw2", "Sharp", "{00000000-0000-0000-0000-00000000000c}");

} // namespace

TEST(SourcePicker, WithoutSourcesItIsDisabledAndAsksForAService)
{
    // With no sources the stored id plays no part: "anything" does not reach the summary, which
    // asks for a service instead.
    const SourcePickerMenu menu = sourcePickerMenu({}, QStringLiteral("anything"));
    EXPECT_FALSE(menu.enabled);
    EXPECT_TRUE(menu.sections.empty());
    EXPECT_EQ(menu.summary, QStringLiteral("Connect a compatible service"));
    // currentSource answers with an empty optional when there is nothing to fall back to, so a
    // caller has to test the result before using it.
    EXPECT_EQ(currentSource({}, QString()), std::nullopt);
}

TEST(SourcePicker, AnUnknownStoredIdShowsTheFirstSourceAndStaysAsStored)
{
    const std::vector<GenerationSourceOption> sources{zetaFast, alphaFine};
    // A stored id that is empty and one that matches no source take the same path: both fall back
    // to the first source in the list.
    for (const QString &stored : {QString(), QStringLiteral("gone|tool|model")}) {
        const SourcePickerMenu menu = sourcePickerMenu(sources, stored);
        EXPECT_TRUE(menu.enabled);
        // The summary is the provider name, a middle dot with a space on each side, and the label,
        // so zetaFast reads "Zeta · Fast".
        EXPECT_EQ(menu.summary, QStringLiteral("Zeta \u00B7 Fast"));
        ASSERT_EQ(menu.sections.size(), 2u);
        // Zeta comes first in the list passed in and first among the sorted sections too, so the
        // fallback's check mark is found at sections[0].
        EXPECT_TRUE(menu.sections[0].rows[0].checked) << stored.toStdString();
        EXPECT_FALSE(menu.sections[1].rows[0].checked);
    }
    // The id of a source is what a choice stores; a stored one that matches is the one checked.
    const SourcePickerMenu chosen = sourcePickerMenu(sources, alphaFine.identity());
    // alphaFine was passed second and its section is second as well, so the row checked below is
    // the one whose id equals the stored identity, not the fallback.
    EXPECT_EQ(chosen.summary, QStringLiteral("alpha \u00B7 Fine"));
    EXPECT_EQ(chosen.sections[1].rows[0].id, alphaFine.identity());
    EXPECT_TRUE(chosen.sections[1].rows[0].checked);
    EXPECT_FALSE(chosen.sections[0].rows[0].checked);
}

TEST(SourcePicker, ProvidersSortByCodePointWithOneSectionPerName)
{
    // The input order is Zeta, alpha, Zeta. The third source joins the section the first one
    // opened, which gives Zeta with Fast and Sharp, then alpha with Fine: two sections from three
    // sources.
    const SourcePickerMenu menu = sourcePickerMenu({zetaFast, alphaFine, zetaSharp}, zetaSharp.identity());
    ASSERT_EQ(menu.sections.size(), 2u);
    EXPECT_EQ(menu.sections[0].providerName, QStringLiteral("Zeta")); // upper case before lower case
    EXPECT_EQ(menu.sections[1].providerName, QStringLiteral("alpha"));
    // A name's rows keep the order of the sources.
    ASSERT_EQ(menu.sections[0].rows.size(), 2u);
    EXPECT_EQ(menu.sections[0].rows[0].label, QStringLiteral("Fast"));
    EXPECT_EQ(menu.sections[0].rows[1].label, QStringLiteral("Sharp"));
    // The check mark goes by the whole identity. Fast has the same provider name as Sharp, yet the
    // stored id picks out the second row.
    EXPECT_TRUE(menu.sections[0].rows[1].checked);
}

TEST(ReferenceChip, ThumbnailFollowsTheRoleNotTheAddress)
{
    // The function under test takes a role and nothing else, so an address with a misleading
    // extension cannot change the thumbnail. A new role needs its own row here.
    const struct {
        ReferenceRole role;
        ReferenceThumbnail thumbnail;
    } cases[] = {
        {ReferenceRole::klingVoice, ReferenceThumbnail::audio},
        {ReferenceRole::referenceAudio, ReferenceThumbnail::audio},
        {ReferenceRole::referenceVideo, ReferenceThumbnail::video},
        {ReferenceRole::sourceVideo, ReferenceThumbnail::video},
        {ReferenceRole::klingElementVideo, ReferenceThumbnail::video},
        {ReferenceRole::reference, ReferenceThumbnail::picture},
        {ReferenceRole::firstFrame, ReferenceThumbnail::picture},
        {ReferenceRole::klingElementImage, ReferenceThumbnail::picture},
    };
    for (const auto &each : cases)
        EXPECT_EQ(referenceThumbnail(each.role), each.thumbnail) << rawValue(each.role).toStdString();
}

TEST(ReferenceChip, CaptionDropsOnlyTheLastExtension)
{
    // The caption is cut at the last dot of the file name, not the first: "hero.final.png" keeps
    // "hero.final". A name without a dot, as in the next case, is shown whole.
    EXPECT_EQ(referenceFileCaption(QUrl(QStringLiteral("https://h/x/hero.final.png"))), QStringLiteral("hero.final"));
    EXPECT_EQ(referenceFileCaption(QUrl(QStringLiteral("https://h/x/README"))), QStringLiteral("README"));
    EXPECT_EQ(referenceFileCaption(QUrl::fromLocalFile(QStringLiteral("/tmp/voice.mp3"))), QStringLiteral("voice"));
}

TEST(ReferenceTypeLabel, CapitalisesEveryWordOfAnyValue)
{
    // Underscores become spaces, and each word gets one capital followed by lower case, which is
    // why "CHARACTER" comes out as "Character". The rule needs no table of known types, so a value
    // the program has not met still gets a readable label.
    EXPECT_EQ(referenceTypeLabel(QStringLiteral("style_reference")), QStringLiteral("Style Reference"));
    EXPECT_EQ(referenceTypeLabel(QStringLiteral("CHARACTER")), QStringLiteral("Character"));
    EXPECT_EQ(referenceTypeLabel(QStringLiteral("new_kind_from_server")), QStringLiteral("New Kind From Server"));
}

TEST(ReferenceOpening, WebInTheBrowserLocalMediaInThePreviewAnythingElseRefused)
{
    // The folder and what is in it are removed when this object goes out of scope, so it has to
    // outlive every check that opens a path below it.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath(QStringLiteral("still.png"));
    {
        // A PNG signature and header are enough for the content type.
        QFile file(picture);
        // The enclosing block matters: QFile closes at its end, so the bytes are on disk before
        // anything inspects the file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"));
    }
    // This file really exists, so its refusal in the table comes from what it is and not from a
    // missing path. The first case covers a .desktop address that was not created here.
    const QString entry = folder.filePath(QStringLiteral("launch.desktop"));
    {
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=true\n");
    }
    using Way = ReferenceOpening::Way;
    const struct {
        QUrl url;
        Way way;
    } cases[] = {
        {QUrl(QStringLiteral("file:///x.desktop")), Way::refused},
        {QUrl::fromLocalFile(entry), Way::refused},
        {QUrl(QStringLiteral("javascript:alert(1)")), Way::refused},
        {QUrl(QStringLiteral("https://h/a.png")), Way::browser},
        {QUrl(QStringLiteral("http://h/a.png")), Way::browser},
        {QUrl(QStringLiteral("https:///no-host.png")), Way::refused},
        {QUrl(QStringLiteral("data:image/png;base64,AAAA")), Way::refused},
        {QUrl::fromLocalFile(folder.filePath(QStringLiteral("missing.png"))), Way::refused},
        {QUrl::fromLocalFile(picture), Way::preview},
    };
    for (const auto &each : cases)
        EXPECT_EQ(referenceOpening(each.url).way, each.way) << each.url.toString().toStdString();
    // The table compares the way alone. For a preview the caller also needs the kind and a plain
    // local path, not a file URL, and both are checked here.
    const ReferenceOpening preview = referenceOpening(QUrl::fromLocalFile(picture));
    EXPECT_EQ(preview.kind, MediaPreviewKind::picture);
    EXPECT_EQ(preview.path, picture);

    // Sounds and clips go to the same preview, by their content type.
    const QString sound = folder.filePath(QStringLiteral("line.mp3"));
    const QString clip = folder.filePath(QStringLiteral("shot.mp4"));
    // The length 10 is passed because the sound's bytes contain zeros: without it QByteArray would
    // stop at the first zero and keep four bytes. Both pairs must have the same type for the
    // braced list to be deduced.
    for (const auto &[path, bytes] : {std::pair{sound, QByteArray("ID3\x04\x00\x00\x00\x00\x00\x00", 10)},
             std::pair{clip, QByteArray::fromHex("000000186674797069736f6d0000020069736f6d")}}) {
        // The file object belongs to one turn of the loop, so each file is closed and written out
        // before its kind is read below.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    EXPECT_EQ(mediaPreviewKind(sound), MediaPreviewKind::audio);
    EXPECT_EQ(mediaPreviewKind(clip), MediaPreviewKind::video);
}
