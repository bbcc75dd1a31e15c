// Speech into files through the program's one espeak-ng thread: nothing said leaves no file, a file is replaced by
// the new speech only, unknown voices speak with the default, queued jobs each write their own file; and the voice
// list's filter, order and labels, on a made-up list and on this computer's voices.

#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/speech/SpeechSynthesizer.h"
#include "Tessary/editlab/speech/SpeechVoices.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ListedPackages.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace tessary::editlab {
namespace {

// Takes a plain list and not the Speech fixture, so it does not pass through the fixture's check
// for voice data.
TEST(SpeechVoices, KeptByLanguageSortedByTagThenNameAndLabelled)
{
    // Listed out of order on purpose, so a result that merely kept the input order would fail.
    // v/en-us-1 and v/en-us-4 share both name and tag, to show that such twins are not merged.
    const QList<InstalledVoice> installed = {
        {QStringLiteral("v/de"), QStringLiteral("German"), QStringLiteral("de")},
        {QStringLiteral("v/ru"), QStringLiteral("Russian"), QStringLiteral("ru")},
        {QStringLiteral("v/en-us-2"), QStringLiteral("Zed"), QStringLiteral("en-us")},
        {QStringLiteral("v/pt"), QStringLiteral("Portuguese"), QStringLiteral("pt")},
        {QStringLiteral("v/en-gb"), QStringLiteral("English"), QStringLiteral("en-gb")},
        {QStringLiteral("v/en-us-1"), QStringLiteral("Amy"), QStringLiteral("en-us")},
        {QStringLiteral("v/pt-br"), QStringLiteral("Brazil"), QStringLiteral("pt-br")},
        // Upper case sorts before lower case: plain character order, not the person's.
        {QStringLiteral("v/en-us-3"), QStringLiteral("amy"), QStringLiteral("en-us")},
        {QStringLiteral("v/en-us-4"), QStringLiteral("Amy"), QStringLiteral("en-us")},
        {QStringLiteral("v/en"), QStringLiteral("Plain"), QStringLiteral("en")},
    };
    struct Case {
        const char *language;
        QStringList ids;
    };
    // Tags go en, en-gb, en-us; within en-us the names go Amy, Amy, Zed, amy, because 'Z' comes
    // before 'a' by character code. Hence the ids end 1, 4, 2, 3, the two Amys staying in the
    // order they were listed.
    const QStringList english = {QStringLiteral("v/en"),      QStringLiteral("v/en-gb"),   QStringLiteral("v/en-us-1"),
                                 QStringLiteral("v/en-us-4"), QStringLiteral("v/en-us-2"), QStringLiteral("v/en-us-3")};
    // English and Russian voices are expected for every language asked, and the asked language
    // adds the voices of exactly its tag. So "pt-br" brings v/pt-br but not v/pt, and "pt-BR"
    // brings neither, since case counts. Each list is in tag order, which puts "de" ahead of
    // English and "pt-br" between English and Russian.
    const QList<Case> cases = {
        {"en", english + QStringList{QStringLiteral("v/ru")}},
        {"pt-br", english + QStringList{QStringLiteral("v/pt-br"), QStringLiteral("v/ru")}},
        {"pt-BR", english + QStringList{QStringLiteral("v/ru")}},
        {"de", QStringList{QStringLiteral("v/de")} + english + QStringList{QStringLiteral("v/ru")}},
    };
    for (const Case &c : cases) {
        QStringList ids;
        for (const SpeechVoice &voice : speechVoices(installed, QString::fromLatin1(c.language)))
            ids << voice.id;
        EXPECT_EQ(ids, c.ids) << c.language;
    }
    const QList<SpeechVoice> voices = speechVoices(installed, QStringLiteral("en"));
    // Six English voices and one Russian. A wrong count has to stop the test here, because the
    // lines below index up to 6.
    ASSERT_EQ(voices.size(), 7);
    EXPECT_EQ(voices[0].label, QStringLiteral("Plain · en"));
    EXPECT_EQ(voices[2].label, QStringLiteral("Amy · en-us"));
    EXPECT_EQ(voices[3].label, QStringLiteral("Amy · en-us")) << "two voices of one name and tag both stay";
    EXPECT_EQ(voices[6].label, QStringLiteral("Russian · ru"));
    // With no German, English or Russian voice installed the list is empty; French is not offered
    // as a substitute.
    EXPECT_TRUE(speechVoices({{QStringLiteral("v/fr"), QStringLiteral("French"), QStringLiteral("fr")}},
                             QStringLiteral("de"))
                    .isEmpty());
}

// Each test gets its own temporary folder, removed with the fixture, while the synthesizer is
// shared by them all.
class Speech : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_LISTED_INSTALLED(::tessary::test::kEspeakVoiceData);
        // A fatal failure in SetUp keeps the test body from running; one of the bodies divides by
        // this rate.
        ASSERT_GT(SpeechSynthesizer::shared().sampleRate(), 0) << "espeak-ng's voice data is installed but not read";
    }

    // Waits for the speech to end and turns a thrown EditLabError into a value, so "no value"
    // means the speech succeeded. An exception of another type passes through and fails the test.
    static std::optional<EditLabError> speakFailure(const QString &text, const QString &file,
                                                    std::optional<QString> voice = std::nullopt)
    {
        try {
            test::run(SpeechSynthesizer::shared().speak(text, std::move(voice), file));
        } catch (const EditLabError &error) {
            return error;
        }
        return std::nullopt;
    }

    // A file that cannot be opened reads as empty, so the "caff" checks fail on a missing file
    // too.
    static QByteArray bytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Returns nothing because ASSERT_TRUE needs a void function; its failure leaves this helper
    // only, and the calling test goes on.
    static void writeBytes(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir folder;
};

TEST_F(Speech, ThisComputersVoicesAreFilteredSortedAndLabelled)
{
    const QList<InstalledVoice> installed = SpeechSynthesizer::shared().installedVoices();
    const QList<SpeechVoice> voices = speechVoices(installed, QStringLiteral("en"));
    ASSERT_FALSE(voices.isEmpty());
    // Fewer voices than installed shows that the filter dropped something, whatever else this
    // computer has.
    EXPECT_LT(voices.size(), installed.size());
    QStringList tags;
    for (const SpeechVoice &voice : voices) {
        // Takes the text after the last separator, so "English (America) · en-us" gives "en-us"
        // even if a name held a separator itself.
        const QString tag = voice.label.section(QStringLiteral(" · "), -1);
        EXPECT_TRUE(tag.startsWith(QStringLiteral("en")) || tag.startsWith(QStringLiteral("ru")))
            << voice.label.toStdString();
        tags << tag;
    }
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
    // The identifier and the tag are separate values: here the identifier spells the region "US"
    // and the label's tag "us".
    EXPECT_TRUE(voices.contains(SpeechVoice{QStringLiteral("gmw/en-US"), QStringLiteral("English (America) · en-us")}));
    EXPECT_TRUE(voices.contains(SpeechVoice{QStringLiteral("zle/ru"), QStringLiteral("Russian · ru")}));
}

TEST_F(Speech, NothingSaidFailsAndLeavesNoFileEvenWhereOneWas)
{
    const QString file = folder.filePath(QStringLiteral("title.caf"));
    // A null text, blanks alone and punctuation alone must all end in the same failure.
    for (const QString &text : {QString(), QStringLiteral("   "), QStringLiteral("...")}) {
        // Written anew in each round, because the round before should have removed it; without it
        // the check for no file would prove nothing.
        writeBytes(file, "an earlier title");
        const std::optional<EditLabError> failure = speakFailure(text, file);
        ASSERT_TRUE(failure) << text.toStdString();
        EXPECT_EQ(failure->errorCase(), EditLabError::Case::media);
        EXPECT_EQ(failure->message(), QStringLiteral("The voice said nothing."));
        EXPECT_FALSE(QFile::exists(file)) << text.toStdString();
    }
}

TEST_F(Speech, AnExistingFileHoldsOnlyTheNewSpeech)
{
    const QString file = folder.filePath(QStringLiteral("title.caf"));
    // Far longer than the speech, so writing over it without truncating would leave a tail of 'x'
    // for the check below to find.
    writeBytes(file, QByteArray(2'000'000, 'x'));
    EXPECT_FALSE(speakFailure(QStringLiteral("hello world"), file));
    const QByteArray written = bytes(file);
    EXPECT_TRUE(written.startsWith("caff"));
    EXPECT_FALSE(written.contains(QByteArray(64, 'x')));
    // Mono 16-bit at espeak's rate: "hello world" lasts about a second, far below the earlier file.
    const qint64 seconds = written.size() / (2 * SpeechSynthesizer::shared().sampleRate());
    // At two bytes a sample this asks for at least a quarter of a second: 11025 bytes at a rate of
    // 22050.
    EXPECT_GE(written.size(), SpeechSynthesizer::shared().sampleRate() / 2);
    // The division drops the fraction, so anything under four seconds passes. At 22050 Hz the
    // earlier 2,000,000 bytes would count as 45.
    EXPECT_LE(seconds, 3);
}

TEST_F(Speech, AnUnknownVoiceSpeaksWithTheDefaultOne)
{
    const QList<InstalledVoice> installed = SpeechSynthesizer::shared().installedVoices();
    // A voice is matched by identifier alone; an unknown one, a display name and no voice at all
    // each fall back to "en".
    EXPECT_EQ(spokenVoice(QStringLiteral("zle/ru"), installed), QStringLiteral("zle/ru"));
    EXPECT_EQ(spokenVoice(QStringLiteral("no/such-voice"), installed), QStringLiteral("en"));
    EXPECT_EQ(spokenVoice(QStringLiteral("Russian"), installed), QStringLiteral("en")) << "a name is no identifier";
    EXPECT_EQ(spokenVoice(std::nullopt, installed), QStringLiteral("en"));
    // espeak varies its speech a little from one run to the next, so the voices are told apart by what was chosen,
    // and the unknown one still speaks.
    const QString unknown = folder.filePath(QStringLiteral("unknown.caf"));
    EXPECT_FALSE(speakFailure(QStringLiteral("hello"), folder.filePath(QStringLiteral("ru.caf")), QStringLiteral("zle/ru")));
    EXPECT_FALSE(speakFailure(QStringLiteral("hello"), unknown, QStringLiteral("no/such-voice")));
    EXPECT_TRUE(bytes(unknown).startsWith("caff"));
}

TEST_F(Speech, QueuedJobsEachWriteTheirOwnFileAndAFileThatCannotBeMadeSaysSo)
{
    const QString first = folder.filePath(QStringLiteral("first.caf"));
    const QString second = folder.filePath(QStringLiteral("second.caf"));
    const QString unwritable = folder.filePath(QStringLiteral("missing/third.caf"));
    // All three are asked for before any is waited on, and the second is waited on before the
    // first, so the outcome must not hang on the order of waiting.
    auto one = SpeechSynthesizer::shared().speak(QStringLiteral("one two three four five"), std::nullopt, first);
    auto two = SpeechSynthesizer::shared().speak(QStringLiteral("six"), std::nullopt, second);
    auto three = SpeechSynthesizer::shared().speak(QStringLiteral("seven"), std::nullopt, unwritable);
    test::run(std::move(two));
    test::run(std::move(one));
    // Five words must take more room than one, which would fail if the two jobs had swapped files.
    EXPECT_GT(bytes(first).size(), bytes(second).size());
    EXPECT_TRUE(bytes(second).startsWith("caff"));
    try {
        test::run(std::move(three));
        // Reached only when the wait throws nothing.
        ADD_FAILURE() << "a file in a missing folder was spoken into";
    } catch (const EditLabError &error) {
        // A file that cannot be made is told apart from silence, which gives Case::media.
        EXPECT_EQ(error.errorCase(), EditLabError::Case::exportError);
    }
    EXPECT_FALSE(QFile::exists(unwritable));
}

} // namespace
} // namespace tessary::editlab
