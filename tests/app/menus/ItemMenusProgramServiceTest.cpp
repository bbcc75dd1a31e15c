// The menus over the rows of lists that are made again while a menu is open, through the program on the seeded
// stand-in: each menu is opened as a person opens it, its list changes under it (an import landing, a song
// finishing, the thread list reloaded, a chat pinned, a film hidden) and the events run; the menu is still there, and
// an action chosen from the keyboard afterwards acts on its own item, or does nothing once the item went.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/app/AppController.h"
#include "Tessary/app/ChatWindowManager.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/ui/ChatSidebar.h"
#include "Tessary/chat/ui/ChatThreadView.h"
#include "Tessary/chat/ui/GeneralChatView.h"
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/create/screen/MusicPage.h"
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditStudioHandOff.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/library/EditStudioLibrary.h"
#include "Tessary/editstudio/studio/EditLabView.h"
#include "Tessary/films/FilmListSection.h"
#include "Tessary/films/FilmRows.h"
#include "Tessary/films/FilmShell.h"
#include "Tessary/films/StartSidePanel.h"
#include "Tessary/media/QtPlayerEngine.h"
#include "Tessary/music/tracks/MusicPlayer.h"
#include "Tessary/music/tracks/MusicTrackList.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/chatwindow/ChatScreen.h"
#include "Tessary/storychat/chatwindow/ChatScreenState.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/support/ItemMenus.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace tessary;
using namespace tessary::GeneralChat;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace item_menus_service {

// A few turns of the event loop: what a choice queued runs, and what a changed list deletes goes.
void turns(int count = 20)
{
    for (int i = 0; i < count; ++i)
        QCoreApplication::processEvents();
}

struct Context {
    StartedProgramOnStandIn &stand;
    QTemporaryDir &media;
};

MusicTrackList *openMusicList(StartedProgramOnStandIn &stand)
{
    RootView &root = stand.window().root();
    root.navigator().open(AppTool::music);
    MusicPage *page = nullptr;
    (void)waitUntil([&] {
        page = root.detail() ? root.detail()->findChild<MusicPage *>() : nullptr;
        return page != nullptr && page->isVisible();
    }, 10s);
    if (!page)
        return nullptr;
    if (auto *engine = dynamic_cast<QtPlayerEngine *>(page->player()->backend()))
        engine->setMuted(true);
    QWidget *row = nullptr;
    (void)waitUntil([&] {
        row = page->trackList()->findChild<QWidget *>(QStringLiteral("MusicTrackList.row.gen-seed-8"));
        return row != nullptr;
    }, 30s);
    return row ? page->trackList() : nullptr;
}

std::optional<GeneratedAsset> seededSong(const MusicTrackList &list)
{
    for (const GeneratedAsset &track : list.tracks()) {
        if (track.remoteID == QLatin1String("gen-seed-8"))
            return track;
    }
    return std::nullopt;
}

// The Studio open on a project of three pictures; its media panel.
editstudio::MediaPanel *openStudio(Context &context, editlab::EditLabDocument *&document)
{
    AppModel &model = context.stand.model();
    QList<QString> files;
    for (const char *name : {"first.png", "second.png", "third.png"}) {
        const QString path = QDir(context.media.path()).filePath(QString::fromLatin1(name));
        QImage picture(16, 9, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        picture.save(path);
        files.append(path);
    }
    auto project = std::make_unique<editlab::EditLabDocument>(EditRecipe(),
        QDir(context.media.path()).filePath(QStringLiteral("Menus.editlab.json")), editlab::EditLabEnvironment::forModel(model));
    project->addMediaPaths(files.mid(0, 2));
    editlab::EditStudioHandOff::of(model)->post(std::move(project));
    ShellRequests::of(model)->requestEditStudio();
    auto *studio = context.stand.window().findChild<editstudio::EditLabView *>();
    document = studio ? studio->document() : nullptr;
    editstudio::MediaPanel *panel = nullptr;
    (void)waitUntil([&] {
        panel = context.stand.window().findChild<editstudio::MediaPanel *>();
        return panel && panel->shown().size() == 2;
    }, 10s);
    return panel;
}

void leaveStudio(Context &context)
{
    context.stand.window().root().navigator().setStudioOpen(false);
    turns();
}

// The import lands while the first picture's menu is open: the tiles are made again, the menu stays, and "Remove from
// project" removes that picture.
void studioTileWhileAnImportLands(Context &context)
{
    editlab::EditLabDocument *document = nullptr;
    editstudio::MediaPanel *panel = openStudio(context, document);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(document, nullptr);
    const QString first = panel->shown().at(0);
    QPointer<editstudio::StudioTile> tile = panel->tile(first);
    QPointer<QMenu> menu = openContextMenuOn(tile, QStringLiteral("studio.library.media.menu"));
    ASSERT_TRUE(menu);
    changeFromAnEvent([&] { document->addMediaPaths({QDir(context.media.path()).filePath(QStringLiteral("third.png"))}); });
    turns();
    EXPECT_FALSE(tile) << "the tiles were made again";
    ASSERT_TRUE(menu);
    ASSERT_EQ(panel->shown().size(), 3);
    QAction *remove = menuActionNamed(*menu, editstudio::studioText(QStringLiteral("Remove from project")));
    ASSERT_NE(remove, nullptr);
    chooseFromKeyboard(*menu, *remove);
    ASSERT_TRUE(waitUntil([&] { return panel->shown().size() == 2; }, 10s));
    EXPECT_FALSE(panel->shown().contains(first));
    EXPECT_FALSE(menu) << "closed and deleted";
    leaveStudio(context);
}

// The second picture is removed while its menu is open: "Add to main track at the playhead" then adds nothing.
void studioTileWhoseFileWent(Context &context)
{
    editlab::EditLabDocument *document = nullptr;
    editstudio::MediaPanel *panel = openStudio(context, document);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(document, nullptr);
    const QString second = panel->shown().at(1);
    QPointer<QMenu> menu = openContextMenuOn(panel->tile(second), QStringLiteral("studio.library.media.menu"));
    ASSERT_TRUE(menu);
    changeFromAnEvent([&] { document->removeFromMedia(second); });
    turns();
    ASSERT_TRUE(menu);
    QAction *add = menuActionNamed(*menu, editstudio::studioText(QStringLiteral("Add to main track at the playhead")));
    ASSERT_NE(add, nullptr);
    chooseFromKeyboard(*menu, *add);
    turns();
    EXPECT_TRUE(document->recipe().segments.isEmpty()) << "nothing of a file the project no longer lists";
    leaveStudio(context);
}

// A song finishes while the seeded song's menu is open: the rows are made again, and "Create Voice from this track"
// then opens the voice sheet for the seeded song.
void musicRowWhileASongFinishes(Context &context)
{
    MusicTrackList *list = openMusicList(context.stand);
    ASSERT_NE(list, nullptr);
    const std::optional<GeneratedAsset> song = seededSong(*list);
    ASSERT_TRUE(song);
    QPointer<QWidget> row = list->findChild<QWidget *>(QStringLiteral("MusicTrackList.row.gen-seed-8"));
    QAction *voice = nullptr;
    QPointer<QMenu> menu;
    // The service's voice tool is read with the page: the entry is there once it is known.
    ASSERT_TRUE(waitUntil([&] {
        if (menu)
            menu->close();
        menu = openContextMenuOn(row, QStringLiteral("MusicTrackRow.contextMenu"));
        voice = menu ? menuActionNamed(*menu, list->text(QStringLiteral("Create Voice from this track"))) : nullptr;
        return voice != nullptr;
    }, 30s));
    AppModel &model = context.stand.model();
    GeneratedAsset finished = *song;
    finished.id = QUuid::createUuid();
    finished.remoteID = QStringLiteral("gen-finished-1");
    finished.prompt = QStringLiteral("A song that has just finished");
    // Its own title, time and file: a song sharing the seeded song's would be taken for it or paired with it.
    finished.title = QStringLiteral("Just Finished");
    finished.createdAt = QDateTime::currentDateTimeUtc();
    finished.sourceURL = QUrl(QStringLiteral("https://media.example.com/music/a-song-just-finished.mp3"));
    finished.downloadURL.reset();
    std::vector<GeneratedAsset> assets = model.library().assets();
    assets.push_back(finished);
    changeFromAnEvent([&] { model.library().setAssets(assets); });
    ASSERT_TRUE(waitUntil([&] { return !row; }, 10s)) << "the rows were made again";
    ASSERT_TRUE(menu);
    chooseFromKeyboard(*menu, *voice);
    ASSERT_TRUE(waitUntil([&] { return list->voiceFrom().has_value(); }, 10s));
    EXPECT_EQ(list->voiceFrom()->id, song->id);
    ASSERT_NE(list->sheet(), nullptr);
    list->sheet()->reject();
    ASSERT_TRUE(waitUntil([&] { return list->sheet() == nullptr; }, 10s));
}

// The seeded song leaves the list while its menu is open: the choice afterwards does nothing.
void musicRowWhoseSongWent(Context &context)
{
    MusicTrackList *list = openMusicList(context.stand);
    ASSERT_NE(list, nullptr);
    QPointer<QMenu> menu = openContextMenuOn(list->findChild<QWidget *>(QStringLiteral("MusicTrackList.row.gen-seed-8")),
        QStringLiteral("MusicTrackRow.contextMenu"));
    ASSERT_TRUE(menu);
    QAction *voice = menuActionNamed(*menu, list->text(QStringLiteral("Create Voice from this track")));
    ASSERT_NE(voice, nullptr);
    AppModel &model = context.stand.model();
    std::vector<GeneratedAsset> remote = model.library().remoteLibraryAssets();
    std::erase_if(remote, [](const GeneratedAsset &each) { return each.remoteID == QLatin1String("gen-seed-8"); });
    std::vector<GeneratedAsset> local = model.library().assets();
    std::erase_if(local, [](const GeneratedAsset &each) { return each.remoteID == QLatin1String("gen-seed-8"); });
    changeFromAnEvent([&] {
        model.library().setRemoteLibraryAssets(remote);
        model.library().setAssets(local);
    });
    ASSERT_TRUE(waitUntil([&] { return !seededSong(*list); }, 10s));
    turns();
    ASSERT_TRUE(menu);
    chooseFromKeyboard(*menu, *voice);
    turns();
    EXPECT_FALSE(list->voiceFrom().has_value());
    EXPECT_EQ(list->sheet(), nullptr);
}

// The thread list is reloaded (another thread pinned) while a thread's menu is open: Pin then pins that thread, once.
void directorThreadRowWhileTheListReloads(Context &context)
{
    AppController &shell = context.stand.program->controller();
    const QString lighthouse = QStringLiteral("th-seed-lighthouse");
    shell.openChatWindow(lighthouse);
    QPointer<ChatWindow> window = shell.chatWindows().window(lighthouse);
    ASSERT_TRUE(window);
    ChatScreen *screen = window->findChild<ChatScreen *>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->rows().size() >= 2; }, 30s));
    ChatScreenState &state = *screen->state();
    ASSERT_TRUE(state.pinnedIDs().isEmpty());
    const ChatThread chosen = screen->rows().at(0)->thread();
    const ChatThread other = screen->rows().at(1)->thread();
    QPointer<ChatThreadRow> row = screen->rows().at(0);
    QPointer<QMenu> menu = openContextMenuOn(row, QStringLiteral("chatScreen.menu"));
    ASSERT_TRUE(menu);
    changeFromAnEvent([&] { state.togglePin(other); });
    ASSERT_TRUE(waitUntil([&] { return !row; }, 10s)) << "the rows were made again";
    ASSERT_TRUE(menu);
    QAction *pin = menuActionNamed(*menu, QStringLiteral("chatScreen.menu.pin"));
    ASSERT_NE(pin, nullptr);
    chooseFromKeyboard(*menu, *pin);
    ASSERT_TRUE(waitUntil([&] { return state.pinnedIDs().contains(chosen.id); }, 10s));
    turns();
    EXPECT_EQ(state.pinnedIDs(), (QSet<QString>{chosen.id, other.id})) << "pinned once: not toggled back";
    const auto shown = screen->rows();
    const auto found = std::find_if(shown.begin(), shown.end(), [&](const ChatThreadRow *each) { return each->thread().id == chosen.id; });
    ASSERT_NE(found, shown.end());
    EXPECT_TRUE((*found)->isPinned());
    state.togglePin(chosen);
    state.togglePin(other);

    // The model button's menu goes with the composer when the window closes under it.
    auto *model = window->findChild<QAbstractButton *>(QStringLiteral("chatScreen.model"));
    ASSERT_NE(model, nullptr);
    model->click();
    QPointer<QMenu> models;
    ASSERT_TRUE(waitUntil([&] {
        models = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return models && models->objectName() == QLatin1String("chatScreen.modelMenu");
    }, 10s));
    window->close();
    ASSERT_TRUE(waitUntil([&] { return !window; }, 10s));
    EXPECT_FALSE(models);
    turns();
}

// The open chat's picture and clip: each one's menu goes with its row when another chat is opened under it.
void chatPictureAndClipWhileAnotherChatOpens(Context &context)
{
    context.stand.qa.steer("/__generalchat", QJsonObject{{"mediaChat", true}});
    RootView &root = context.stand.window().root();
    root.navigator().open(AppTool::chat);
    GeneralChatController *chat = GeneralChatController::of(context.stand.model());
    ASSERT_NE(chat, nullptr);
    const auto listed = [&](const QString &id) -> std::optional<GeneralChat::Summary> {
        for (const GeneralChat::Summary &each : chat->chats()) {
            if (each.id == id)
                return each;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return chat->loadedChats() && listed(QStringLiteral("chat-media")); }, 30s));
    GeneralChatView *view = root.detail() ? root.detail()->findChild<GeneralChatView *>() : nullptr;
    ASSERT_NE(view, nullptr);
    for (const char *menuName : {"chat.picture.menu", "chat.video.menu"}) {
        SCOPED_TRACE(menuName);
        chat->requestOpen(*listed(QStringLiteral("chat-media")));
        QPointer<QWidget> target;
        ASSERT_TRUE(waitUntil([&] {
            if (menuName == QByteArrayView("chat.picture.menu")) {
                const QList<ChatPictureCard *> cards = view->findChildren<ChatPictureCard *>();
                target = cards.isEmpty() ? nullptr : cards.front();
            } else {
                target = view->findChild<QWidget *>(QStringLiteral("chat.thread.video"));
            }
            return target && target->isVisible();
        }, 30s));
        QPointer<QMenu> menu = openContextMenuOn(target, QString::fromLatin1(menuName));
        ASSERT_TRUE(menu);
        changeFromAnEvent([&] { chat->requestOpen(*listed(QStringLiteral("chat-1"))); });
        ASSERT_TRUE(waitUntil([&] { return !target; }, 30s)) << "the rows were made again";
        turns();
        EXPECT_FALSE(menu) << "gone with its row";
    }
}

// The general chat's list is loaded again while a chat's menu is open: Pin then pins that chat on the service.
void chatSidebarRowWhileTheListReloads(Context &context)
{
    RootView &root = context.stand.window().root();
    root.navigator().open(AppTool::chat);
    GeneralChatController *chat = GeneralChatController::of(context.stand.model());
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(waitUntil([&] { return chat->loadedChats() && !chat->chats().empty(); }, 30s));
    GeneralChatView *view = root.detail() ? root.detail()->findChild<GeneralChatView *>() : nullptr;
    ASSERT_NE(view, nullptr);
    ChatSidebar *sidebar = view->sidebar();
    QPointer<ChatSidebarRow> row;
    ASSERT_TRUE(waitUntil([&] {
        for (ChatSidebarRow *each : sidebar->rows()) {
            if (each->chat().id == QLatin1String("chat-2"))
                row = each;
        }
        return bool(row);
    }, 10s));
    ASSERT_FALSE(row->chat().pinned);
    QPointer<QMenu> menu = openContextMenuOn(row, QStringLiteral("chat.sidebar.menu"));
    ASSERT_TRUE(menu);
    const int readsBefore = context.stand.qa.toolCalls(QLatin1String("chat_list"));
    changeFromAnEvent([&] { chat->retryLoading(); });
    ASSERT_TRUE(waitUntil([&] { return !row && context.stand.qa.toolCalls(QLatin1String("chat_list")) > readsBefore; }, 10s))
        << "the rows were made again";
    ASSERT_TRUE(menu);
    QAction *pin = menuActionNamed(*menu, QStringLiteral("chat.menu.pin"));
    ASSERT_NE(pin, nullptr);
    chooseFromKeyboard(*menu, *pin);
    ASSERT_TRUE(waitUntil([&] { return !context.stand.qa.toolArguments(QLatin1String("chat_pin")).empty(); }, 10s));
    const std::vector<QJsonObject> pins = context.stand.qa.toolArguments(QLatin1String("chat_pin"));
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0][QStringLiteral("chat_id")], QJsonValue(QStringLiteral("chat-2")));
    EXPECT_EQ(pins[0][QStringLiteral("pinned")], QJsonValue(true));
    root.navigator().open(AppTool::home);
    turns();
}

// Another film is hidden while a film's menu is open: the rows are made again, and Hide then hides that film.
void filmRowWhileTheListChanges(Context &context)
{
    auto *panel = qobject_cast<StartSidePanel *>(context.stand.window().root().sidebar());
    ASSERT_NE(panel, nullptr);
    FilmListSection &films = *panel->filmsSection();
    ASSERT_GE(films.rows().size(), 3u);
    QPointer<FilmRowButton> row = films.rows().at(1);
    const QString chosen = row->property("filmID").toString();
    const QString other = films.rows().at(2)->property("filmID").toString();
    QPointer<QMenu> menu = openContextMenuOn(row, QStringLiteral("films.rowMenu"));
    ASSERT_TRUE(menu);
    changeFromAnEvent([&] { FilmShell::of(context.stand.model())->hideFilm(other); });
    ASSERT_TRUE(waitUntil([&] { return !row; }, 10s)) << "the rows were made again";
    ASSERT_TRUE(menu);
    QAction *hide = menuActionNamed(*menu, QStringLiteral("films.hide"));
    ASSERT_NE(hide, nullptr);
    chooseFromKeyboard(*menu, *hide);
    const auto listed = [&](const QString &id) {
        return std::any_of(films.rows().begin(), films.rows().end(),
            [&](const FilmRowButton *each) { return each->property("filmID").toString() == id; });
    };
    ASSERT_TRUE(waitUntil([&] { return !listed(chosen); }, 10s));
    EXPECT_FALSE(listed(other));
}

} // namespace item_menus_service

using namespace item_menus_service;

TEST(ItemMenusProgramService, AMenuOutlivesTheRowsOfItsListAndActsOnlyOnItsOwnItem)
{
    StartedProgramOnStandIn stand;
    ASSERT_NO_FATAL_FAILURE(stand.start([](QAService &qa) {
        qa.setScenario(QJsonObject{{QStringLiteral("rawGenerationTools"), true},
            {QStringLiteral("musicToolSchema"), QStringLiteral("full")}});
    }));
    AppModel &model = stand.model();
    // The generation tools are the service's own: the music page offers its voice tool.
    useServedGenerationRouting(model, stand.qa);
    QTemporaryDir media;
    Context context{stand, media};
    const struct {
        const char *name;
        void (*run)(Context &);
    } cases[] = {
        {"a film row, another film hidden", filmRowWhileTheListChanges},
        {"the Studio's media tile, an import landing", studioTileWhileAnImportLands},
        {"the Studio's media tile, its file removed", studioTileWhoseFileWent},
        {"a Music track row, a song finishing", musicRowWhileASongFinishes},
        {"a Music track row, its song gone", musicRowWhoseSongWent},
        {"the director chat window's thread row, the list reloaded", directorThreadRowWhileTheListReloads},
        {"the general chat's picture and clip, another chat opened", chatPictureAndClipWhileAnotherChatOpens},
        {"the general chat's sidebar row, the list reloaded", chatSidebarRowWhileTheListReloads},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        each.run(context);
        // A menu a case left open goes before the next one.
        if (auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
            open->close();
        turns();
    }
}
