// The track list offscreen over a model whose service lists the music tools: its rows by object name, the songs and
// sounds halves, the variant chips, the ratings in the settings, the menus of service tracks with their prices, the
// action sheet, and the share menu's two ways out.
#include "Tessary/auth/BrowserOpener.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/music/tracks/MusicPlayer.h"
#include "Tessary/music/tracks/MusicTrackList.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/OneLineLabel.h"
#include "tests/music/tracks/MusicTestSupport.h"

#include <gtest/gtest.h>

#include <QAccessible>

#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// Keeps each URL handed to it and always reports success. A false from the list's openInBrowser
// therefore comes from the list's own check, and `opened` shows whether a refused page still
// reached the browser.
class RecordingBrowser final : public BrowserOpener {
public:
    bool open(const QUrl &url) override
    {
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

// A platform player that plays nothing.
class SilentBackend final : public PlayerEngine {
public:
    [[nodiscard]] QUrl source() const override { return m_source; }
    // The source is the only state kept. Play state, position and duration are constants, so tests
    // can ask the player which track is current but not how far it has played.
    void setSource(const QUrl &source) override { m_source = source; }
    void play() override {}
    void pause() override {}
    [[nodiscard]] bool isPlayRequested() const override { return false; }
    [[nodiscard]] bool isPlaying() const override { return false; }
    [[nodiscard]] double position() const override { return 0; }
    void setPosition(double) override {}
    [[nodiscard]] double duration() const override { return 0; }
    [[nodiscard]] bool isMuted() const override { return false; }
    void setMuted(bool) override {}
    void setLooping(bool) override {}

private:
    QUrl m_source;
};

// music_action priced for cover, extend and the WAV, with persona_id; and music_voice_create.
std::vector<MCPTool> serviceTools(const char *prices = R"({"cover":10,"extend":"12","wav":2})")
{
    // `prices` is spliced in as raw JSON, so it must be a complete object. The enum stays the same
    // whatever is priced: with the default, mashup and midi are named by the service but have no
    // price.
    const QByteArray schema = QByteArray(R"({"type":"object","properties":{"action":{"type":"string","enum":)"
                                         R"(["cover","extend","mashup","wav","midi"],"x-price-credits":)")
        + prices + R"(},"track_id":{"type":"string"},"persona_id":{"type":"string"}}})";
    return {MCPTool{QStringLiteral("music_action"), std::nullopt, JSONValue::parse(schema)},
        musicTool("music_voice_create")};
}

// A null `remoteID` makes a track without a service id, whose URL is then built from its title.
// The model name is read as UTF-8 because kSong holds a non-ASCII dot; ids are read as Latin-1.
GeneratedAsset audio(const char *remoteID, const char *title, const char *model, int secondsAgo)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.kind = MediaKind::audio;
    asset.title = QString::fromUtf8(title);
    if (remoteID)
        asset.remoteID = QString::fromLatin1(remoteID);
    if (model)
        asset.modelName = QString::fromUtf8(model);
    // Counted back from a fixed noon, so a larger `secondsAgo` is an older track and results don't
    // depend on the day of the run: 0 is 12:00:00, 90 is 11:58:30.
    asset.createdAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC).addSecs(-secondsAgo);
    asset.sourceURL = QUrl(QStringLiteral("https://media.vemaris.com/") + QString::fromLatin1(remoteID ? remoteID : title)
        + QStringLiteral(".mp3"));
    // The bracketed marker feeds two parts of the row: the prompt label shows only "A song", and
    // the marker appears as the separate instrumental widget.
    asset.prompt = QStringLiteral("A song [Instrumental]");
    asset.duration = 125;
    return asset;
}

// The base is constructed first, so the model and its connections exist when this constructor
// lists the tools. Tests then set tracks, call makeList, and settle after changes that rebuild
// rows.
struct ListFixture : MusicFixture {
    ListFixture()
    {
        // Listed before any list is built, so the first rows already have the service's actions
        // and prices.
        connectTools(own.id, serviceTools());
        MusicPlayer::Services services;
        services.makeBackend = [] { return std::make_unique<SilentBackend>(); };
        // The sleeper runs on the fixture's clock in manual mode, and no test here advances that
        // clock.
        services.sleeper = std::make_shared<TestSleeper>(clock, TestSleeper::Mode::Manual);
        player = std::make_unique<MusicPlayer>(services);
    }

    // Builds a list over the fixture's model, player, ratings and browser, so what the list writes
    // can be read back from the fixture. It returns after settling, when the rows can be looked
    // up.
    std::unique_ptr<MusicTrackList> makeList()
    {
        MusicTrackList::Services services;
        services.ratings = ratings;
        services.browser = browser;
        // The callback holds the fixture by pointer, so the fixture must outlive the list. Tests
        // declare the fixture first, which destroys the list before it.
        services.copyText = [this](const QString &text) { copied.push_back(text); };
        auto list = std::make_unique<MusicTrackList>(*model, *player, services);
        // A fixed size gives the ellipsis test a known width to overflow.
        list->resize(760, 600);
        list->show();
        settle();
        return list;
    }

    void setTracks(std::vector<GeneratedAsset> tracks) { model->library().setRemoteLibraryAssets(std::move(tracks)); }

    // Handling one event can post another, so a single pass might stop halfway through a rebuild.
    // Three passes are a fixed count, not a wait for a condition; where a condition matters, a
    // test uses waitUntil.
    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    // The key is the service id, or ratingKey for a track without one. A pair of variants goes by
    // the id of its newer track. Returns null when no row has that name.
    static QWidget *row(const MusicTrackList &list, const char *key)
    {
        return list.findChild<QWidget *>(QStringLiteral("MusicTrackList.row.") + QString::fromLatin1(key));
    }

    // Gives the keys of the rows that are not hidden themselves, in the order findChildren returns
    // them, so comparisons with it check order as well as content.
    static QStringList rowNames(const MusicTrackList &list)
    {
        QStringList names;
        // The anchor and the escaped dots keep out the parts inside a row, whose names begin with
        // "MusicTrackRow.", although the search goes through all descendants.
        for (QWidget *each : list.findChildren<QWidget *>(QRegularExpression(QStringLiteral("^MusicTrackList\\.row\\.")))) {
            if (!each->testAttribute(Qt::WA_WState_Hidden) || each->isVisible())
                names.append(each->objectName().mid(QStringLiteral("MusicTrackList.row.").size()));
        }
        return names;
    }

    // Declared before the player, so it is destroyed after the player whose sleeper was built on
    // it.
    TestClock clock;
    std::unique_ptr<MusicPlayer> player;
    std::shared_ptr<Defaults> ratings = std::make_shared<MemoryDefaults>();
    std::shared_ptr<RecordingBrowser> browser = std::make_shared<RecordingBrowser>();
    std::vector<QString> copied;
};

// The ending "v4_5" is what the row's version label shows as "V4.5".
const char kSong[] = "kie \u00B7 kie-music-v4_5";

} // namespace

// A title or description longer than the row ends in "…" on one line, and the row keeps the list's width.
TEST(MusicTrackList, ALongTitleAndDescriptionEndInAnEllipsisWithinTheRow)
{
    ListFixture fixture;
    // The title is left empty because it is replaced just below; the URL comes from the remote id,
    // so it isn't affected.
    GeneratedAsset track = audio("long", "", kSong, 0);
    track.title = QStringLiteral("The Lights Come On One By One Along The Harbour Wall While The Keeper Counts Them Home");
    track.prompt = QStringLiteral("A slow folk song with a warm voice and a fiddle about the harbour lights coming on "
                                  "one by one while the boats come in and the keeper counts them home at dusk");
    fixture.setTracks({track});
    const auto list = fixture.makeList();
    QWidget *row = ListFixture::row(*list, "long");
    ASSERT_NE(row, nullptr);
    for (const char *name : {"MusicTrackRow.title", "MusicTrackRow.prompt"}) {
        SCOPED_TRACE(name);
        auto *label = row->findChild<OneLineLabel *>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026))) << label->shownText().toStdString();
        // The label's right edge is mapped into the list's coordinates, which catches a label that
        // is narrow enough but starts too far to the right.
        EXPECT_LE(label->mapTo(list.get(), QPoint(label->width(), 0)).x(), list->width());
    }
    EXPECT_LE(row->width(), list->width());
}

TEST(MusicTrackList, ShowsSongsAndSoundsAsRowsWithTheirParts)
{
    ListFixture fixture;
    // The two "Tide" tracks, 90 seconds apart, share a title and model and form one row; "Dawn"
    // stays alone. "tune-2" names neither of the other models and is expected among the sounds.
    fixture.setTracks({audio("song-a2", "Tide", kSong, 0), audio("song-a1", "Tide", kSong, 90),
        audio("song-b", "Dawn", kSong, 500), audio("rain", "Rain", "kie \u00B7 kie-sounds-v2", 600),
        audio("other", "Hum", "tune-2", 700)});
    const auto list = fixture.makeList();
    EXPECT_EQ(ListFixture::rowNames(*list), (QStringList{"song-a2", "song-b"})) << "one row per pair of variants";

    QWidget *pair = ListFixture::row(*list, "song-a2");
    ASSERT_NE(pair, nullptr);
    EXPECT_NE(pair->findChild<QWidget *>(QStringLiteral("MusicTrackRow.chip1")), nullptr);
    EXPECT_NE(pair->findChild<QWidget *>(QStringLiteral("MusicTrackRow.chip2")), nullptr);
    EXPECT_EQ(pair->findChild<QWidget *>(QStringLiteral("MusicTrackRow.chips"))->toolTip(),
        QStringLiteral("Two variants of the same song"));
    EXPECT_EQ(pair->findChild<QLabel *>(QStringLiteral("MusicTrackRow.title"))->text(), QStringLiteral("Tide"));
    EXPECT_EQ(pair->findChild<QLabel *>(QStringLiteral("MusicTrackRow.version"))->text(), QStringLiteral("V4.5"));
    EXPECT_EQ(pair->findChild<QLabel *>(QStringLiteral("MusicTrackRow.prompt"))->text(), QStringLiteral("A song"));
    EXPECT_NE(pair->findChild<QWidget *>(QStringLiteral("MusicTrackRow.instrumental")), nullptr);
    EXPECT_NE(pair->findChild<QWidget *>(QStringLiteral("MusicTrackRow.share")), nullptr);
    EXPECT_EQ(ListFixture::row(*list, "song-b")->findChild<QWidget *>(QStringLiteral("MusicTrackRow.chip1")), nullptr);

    // The half is switched through its button here and through setFilter further down, so both
    // ways are covered.
    list->findChild<QAbstractButton *>(QStringLiteral("MusicTrackList.sounds"))->click();
    ListFixture::settle();
    EXPECT_EQ(list->filter(), MusicTrackFilter::sounds);
    EXPECT_EQ(ListFixture::rowNames(*list), (QStringList{"rain", "other"}));
    EXPECT_FALSE(list->findChild<QLabel *>(QStringLiteral("MusicTrackList.empty"))->isVisible());

    // Emptying the library while sounds are shown must bring up the sounds text, and changing the
    // filter must then change the text of the same label.
    fixture.setTracks({});
    ListFixture::settle();
    auto *empty = list->findChild<QLabel *>(QStringLiteral("MusicTrackList.empty"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("Your sounds appear here."));
    list->setFilter(MusicTrackFilter::songs);
    ListFixture::settle();
    EXPECT_EQ(empty->text(), QStringLiteral("Your songs appear here."));
}

TEST(MusicTrackList, OnlyServiceTracksOfferActionsAndRemixNeedsOneOfItsActionsPriced)
{
    ListFixture fixture;
    fixture.setTracks({audio("song", "Tide", kSong, 0), audio(nullptr, "Kept here", kSong, 300),
        audio("sound", "Rain", "kie \u00B7 kie-sounds-v2", 600)});
    const auto list = fixture.makeList();

    QWidget *service = ListFixture::row(*list, "song");
    ASSERT_NE(service, nullptr);
    auto *remix = service->findChild<PopoverMenu *>(QStringLiteral("MusicTrackRow.remix"));
    ASSERT_NE(remix, nullptr);
    EXPECT_TRUE(remix->isEnabled());
    remix->setOpen(true);
    // The expected prices come from the default table: "12" given as a string reads as 12 credits.
    // The table has no entry for using a voice, which shows the same 10 credits as cover.
    QStringList titles;
    for (PopoverMenuRow *item : remix->rows())
        titles.append(item->text() + (item->isEnabled() ? QString() : QStringLiteral(" (disabled)")));
    remix->setOpen(false);
    // Mashup is named by the service without a price: shown, not offered.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Cover \u00B7 10 cr"), QStringLiteral("Extend \u00B7 12 cr"),
                          QStringLiteral("Mashup (disabled)"), QStringLiteral("Use voice \u00B7 10 cr")}));
    EXPECT_NE(service->findChild<QWidget *>(QStringLiteral("MusicTrackRow.more")), nullptr);
    EXPECT_EQ(service->contextMenuPolicy(), Qt::DefaultContextMenu);
    // Each of its menus opens by its accessible action, as a screen reader presses it.
    for (const char *name : {"MusicTrackRow.more", "MusicTrackRow.remix", "MusicTrackRow.share"}) {
        SCOPED_TRACE(name);
        auto *menu = service->findChild<PopoverMenu *>(QString::fromLatin1(name));
        ASSERT_NE(menu, nullptr);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(menu);
        ASSERT_TRUE(face && face->actionInterface());
        const QString press = QAccessibleActionInterface::pressAction();
        EXPECT_TRUE(face->actionInterface()->actionNames().contains(press)) << face->actionInterface()->actionNames().join(u',').toStdString();
        // The menu may not be open with its rows filled as soon as the action returns, hence the
        // wait below.
        face->actionInterface()->doAction(press);
        EXPECT_TRUE(test::waitUntil([&] { return menu->isOpen() && !menu->rows().isEmpty(); }));
        menu->setOpen(false);
    }

    // A song not on the service (no service id): no menus, no context menu; it is rated under its own id.
    const GeneratedAsset kept = list->tracks().at(1);
    QWidget *local = ListFixture::row(*list, qPrintable(ratingKey(kept)));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->findChild<QWidget *>(QStringLiteral("MusicTrackRow.remix")), nullptr);
    EXPECT_EQ(local->findChild<QWidget *>(QStringLiteral("MusicTrackRow.more")), nullptr);
    EXPECT_EQ(local->contextMenuPolicy(), Qt::NoContextMenu);

    // A service sound: the More menu without Remix.
    list->setFilter(MusicTrackFilter::sounds);
    ListFixture::settle();
    QWidget *sound = ListFixture::row(*list, "sound");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->findChild<QWidget *>(QStringLiteral("MusicTrackRow.remix")), nullptr);
    EXPECT_NE(sound->findChild<QWidget *>(QStringLiteral("MusicTrackRow.more")), nullptr);

    // Without a price for cover, extend and mashup the Remix button is disabled; the More menu still downloads.
    fixture.connectTools(fixture.own.id, serviceTools(R"({"wav":2,"album_art":"free"})"));
    list->setFilter(MusicTrackFilter::songs);
    ListFixture::settle();
    // Looked up again because the filter went to sounds and back since the first lookup, so the
    // earlier pointer may belong to a row that is gone.
    remix = ListFixture::row(*list, "song")->findChild<PopoverMenu *>(QStringLiteral("MusicTrackRow.remix"));
    ASSERT_NE(remix, nullptr);
    EXPECT_FALSE(remix->isEnabled());
    const QList<PopoverMenuItem> items = list->trackMenuItems(list->tracks().front());
    QStringList more;
    // Only the first item of a section carries the section's title, so later items begin with a
    // bare "|": "Remix|Cover", then "|Extend".
    for (const PopoverMenuItem &item : items)
        more.append(item.section.value_or(QString()) + u'|' + item.title + (item.disabled ? QStringLiteral(" (disabled)") : QString()));
    EXPECT_EQ(more, (QStringList{QStringLiteral("Remix|Cover (disabled)"), QStringLiteral("|Extend (disabled)"),
                        QStringLiteral("|Mashup (disabled)"), QStringLiteral("|Use voice (disabled)"),
                        QStringLiteral("Download|MP3"), QStringLiteral("|WAV \u00B7 2 cr"),
                        QStringLiteral("|MIDI (disabled)"), QStringLiteral("|Create Voice from this track")}));
    EXPECT_TRUE(list->isActionAvailable(MusicTrackAction::wav));
    EXPECT_FALSE(list->isActionAvailable(MusicTrackAction::albumArt)) << "a price that cannot be read";
}

// Walks one rating through its states: like stores 1, dislike replaces it with -1, and a second
// dislike removes the entry, leaving "{}" rather than a stored 0.
TEST(MusicTrackList, RatingsAreKeptAsJSONInTheSettings)
{
    ListFixture fixture;
    fixture.setTracks({audio("song", "Tide", kSong, 0)});
    const auto list = fixture.makeList();
    const auto stored = [&] { return fixture.ratings->string(QString::fromLatin1(kMusicRatingsKey)); };
    // Finds the button anew on each use, so no pointer is kept across a click that may rebuild the
    // row.
    const auto button = [&](const char *name) {
        return ListFixture::row(*list, "song")->findChild<QToolButton *>(QString::fromLatin1(name));
    };
    ASSERT_NE(button("MusicTrackRow.like"), nullptr);
    EXPECT_EQ(button("MusicTrackRow.like")->toolTip(), QStringLiteral("I like it"));

    button("MusicTrackRow.like")->click();
    EXPECT_EQ(stored(), QStringLiteral(R"({"song":1})"));
    EXPECT_TRUE(button("MusicTrackRow.like")->property("on").toBool());
    button("MusicTrackRow.dislike")->click();
    EXPECT_EQ(stored(), QStringLiteral(R"({"song":-1})"));
    EXPECT_FALSE(button("MusicTrackRow.like")->property("on").toBool());
    EXPECT_TRUE(button("MusicTrackRow.dislike")->property("on").toBool());
    button("MusicTrackRow.dislike")->click();
    EXPECT_EQ(stored(), QStringLiteral("{}"));
    EXPECT_EQ(list->rating(list->tracks().front()), std::nullopt);
}

TEST(MusicTrackList, TheChosenVariantIsClampedWhenItsGroupShrinks)
{
    ListFixture fixture;
    const GeneratedAsset second = audio("song-2", "Tide", kSong, 0);
    const GeneratedAsset first = audio("song-1", "Tide", kSong, 60);
    fixture.setTracks({second, first});
    const auto list = fixture.makeList();
    // Returns the chip of the second variant, or null when the row or the chip is missing. It is
    // looked up on every call because choosing a variant may replace the row.
    const auto shownTitle = [&] {
        QWidget *pair = ListFixture::row(*list, "song-2");
        return pair ? pair->findChild<QToolButton *>(QStringLiteral("MusicTrackRow.chip2")) : nullptr;
    };
    ASSERT_NE(shownTitle(), nullptr);
    EXPECT_FALSE(shownTitle()->isChecked());
    shownTitle()->click();
    ListFixture::settle();
    ASSERT_NE(shownTitle(), nullptr);
    EXPECT_TRUE(shownTitle()->isChecked());

    // Playing from the row plays the chosen variant.
    ListFixture::row(*list, "song-2")->findChild<QAbstractButton *>(QStringLiteral("MusicTrackRow.cover"))->click();
    EXPECT_TRUE(fixture.player->isCurrent(first));

    // The second variant is still chosen when its track goes away. Without clamping, that choice
    // would point past the end of a group of one.
    fixture.setTracks({second});
    ListFixture::settle();
    QWidget *alone = ListFixture::row(*list, "song-2");
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->findChild<QWidget *>(QStringLiteral("MusicTrackRow.chip2")), nullptr);
    alone->findChild<QAbstractButton *>(QStringLiteral("MusicTrackRow.cover"))->click();
    EXPECT_TRUE(fixture.player->isCurrent(second)) << "the only track left is shown";
}

TEST(MusicTrackList, ChoosingAnActionAsksForItsSheetUntilItCloses)
{
    ListFixture fixture;
    fixture.setTracks({audio("song", "Tide", kSong, 0)});
    const auto list = fixture.makeList();
    auto *remix = ListFixture::row(*list, "song")->findChild<PopoverMenu *>(QStringLiteral("MusicTrackRow.remix"));
    ASSERT_NE(remix, nullptr);
    remix->setOpen(true);
    // Guards the index below: the rows are Cover, Extend, Mashup and Use voice, so row 1 is
    // Extend.
    ASSERT_EQ(remix->rows().size(), 4);
    remix->rows().at(1)->click();
    ListFixture::settle();
    ASSERT_TRUE(list->running().has_value());
    EXPECT_EQ(list->running()->first.remoteID, QStringLiteral("song"));
    EXPECT_EQ(list->running()->second, MusicTrackAction::extend);
    // The shell shows the sheet of the action the music operations name, with the list's tracks to choose from.
    const auto &showing = fixture.music->showingAction();
    ASSERT_TRUE(showing.has_value());
    EXPECT_EQ(showing->track.remoteID, QStringLiteral("song"));
    EXPECT_EQ(showing->action, MusicTrackAction::extend);
    EXPECT_EQ(showing->tracks.size(), 1u);
    // Clearing the action in the music operations is how the sheet's closing reaches the list,
    // which must then drop its own running action.
    fixture.music->setShowingAction(std::nullopt);
    ListFixture::settle();
    EXPECT_FALSE(list->running().has_value());

    // The voice sheet has its own state in the list, and rejecting the sheet must clear it.
    list->chooseVoiceFrom(list->tracks().front());
    EXPECT_TRUE(list->voiceFrom().has_value());
    list->sheet()->reject();
    ListFixture::settle();
    EXPECT_FALSE(list->voiceFrom().has_value());
}

TEST(MusicTrackList, SharingCopiesTheLinkAndOpensOnlyHttpsPages)
{
    ListFixture fixture;
    // One track for each kind of address: plain http, a local file and https. Only the last may be
    // opened in the browser.
    GeneratedAsset plain = audio("plain", "Plain", kSong, 0);
    plain.sourceURL = QUrl(QStringLiteral("http://media.example/plain.mp3"));
    GeneratedAsset local = audio(nullptr, "Local", kSong, 1000);
    local.sourceURL = QUrl::fromLocalFile(QStringLiteral("/tmp/local.mp3"));
    const GeneratedAsset secure = audio("secure", "Secure", kSong, 2000);
    fixture.setTracks({plain, local, secure});
    const auto list = fixture.makeList();
    EXPECT_EQ(ListFixture::row(*list, qPrintable(ratingKey(local)))->findChild<QWidget *>(QStringLiteral("MusicTrackRow.share")),
        nullptr)
        << "a file on this computer is not shared";

    list->copyLink(secure);
    EXPECT_EQ(fixture.copied, (std::vector<QString>{QStringLiteral("https://media.vemaris.com/secure.mp3")}));
    EXPECT_TRUE(list->openInBrowser(secure));
    EXPECT_FALSE(list->openInBrowser(plain));
    EXPECT_FALSE(list->openInBrowser(local));
    // A single entry shows that the two refused calls never reached the browser, beyond their
    // returning false.
    EXPECT_EQ(fixture.browser->opened, (std::vector<QUrl>{*secure.sourceURL}));
}
