#include "Tessary/app/ViewCatalogPlaces.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabEnvironment.h"
#include "Tessary/editlab/document/EditStudioHandOff.h"
#include "Tessary/editlab/folders/EditLabFolders.h"
#include "Tessary/editstudio/projects/EditTheCutCard.h"
#include "Tessary/editstudio/projects/EditTheCutRun.h"
#include "Tessary/editstudio/projects/StudioStartRules.h"
#include "Tessary/editstudio/studio/EditLabView.h"
#include "Tessary/editstudio/studio/EditStudioKeys.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storychat/StoryChatValues.h"

#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

// The places of the Studio: the Studio itself and the card that cuts a film in it.
namespace tessary::viewcatalog {

namespace {

// Puts the Studio's Edit actions into its window's Edit menu while the Studio shows, and takes them out when it hides.
class StudioEditMenu final : public QObject {
public:
    StudioEditMenu(QWidget *face, const QList<QAction *> &actions)
        : QObject(face)
        , m_face(face)
    {
        for (QAction *action : actions)
            m_actions.append(action);
        face->installEventFilter(this);
    }
    ~StudioEditMenu() override { leave(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_face && event->type() == QEvent::Show)
            join();
        else if (watched == m_face && event->type() == QEvent::Hide)
            leave();
        return QObject::eventFilter(watched, event);
    }

private:
    void join()
    {
        leave();
        QWidget *window = m_face->window();
        const QList<QMenuBar *> bars = window ? window->findChildren<QMenuBar *>() : QList<QMenuBar *>();
        for (QMenuBar *bar : bars) {
            if (auto *menu = bar->findChild<QMenu *>(QStringLiteral("menu.edit"))) {
                m_separator = menu->insertSeparator(menu->actions().value(0));
                for (QAction *action : std::as_const(m_actions)) {
                    if (action)
                        menu->insertAction(m_separator, action);
                }
                m_menu = menu;
                return;
            }
        }
    }
    void leave()
    {
        if (!m_menu)
            return;
        for (QAction *action : std::as_const(m_actions)) {
            if (action)
                m_menu->removeAction(action);
        }
        delete m_separator;
        m_menu.clear();
        m_separator = nullptr;
    }

    QWidget *m_face;
    // The actions belong to the face's keys, which may go first when the face is taken down.
    QList<QPointer<QAction>> m_actions;
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_separator;
};

} // namespace

// The Studio: the start screen, or the open document (a handed-over one first); the shell's leave action closes it.
ViewSlot studioEntry()
{
    return viewSlot(ViewKind::studio, "studio", "film", "Studio", "",
        [](ViewContext &context, QWidget *parent) -> QWidget * {
            editstudio::EditLabViewServices services;
            if (AppModel *model = context.model) {
                services.handOff = editlab::EditStudioHandOff::of(*model);
                if (editlab::EditLabFolders *folders = editlab::EditLabFolders::of(*model))
                    services.folders = &folders->context();
                services.defaults = model->environment().standardDefaults;
                services.model = model;
                // Every way in from the start screen makes a document of the program's environment (its file panels,
                // transcriber and folders).
                services.makeDocument = [model = QPointer<AppModel>(model)](const QString &path)
                    -> std::unique_ptr<editlab::EditLabDocument> {
                    editlab::EditLabEnvironment environment =
                        model ? editlab::EditLabEnvironment::forModel(*model) : editlab::EditLabEnvironment::standard();
                    if (path.isEmpty())
                        return std::make_unique<editlab::EditLabDocument>(editstudio::blankStudioRecipe(), QString(),
                                                                          std::move(environment));
                    return editlab::EditLabDocument::open(path, std::move(environment));
                };
            }
            auto *view = new editstudio::EditLabView(std::move(services), context.actions.leaveStudio, parent);
            new StudioEditMenu(view, view->keys().editActions());
            return view;
        });
}

// The card of a film's final-film section that cuts the film in the Studio: its shot clips downloaded, its Studio
// project built or reopened and handed over, the Studio shown; with the Studio cache's size and its clearing. The
// opening runs under the Studio's hand-over, so the card may go while it runs. Without a model, the Studio's
// hand-over and film bridge, or the film's scenes, the place shows nothing.
ViewSlot editTheCutCard()
{
    return filmCardSlot("editTheCut", "scissors", "Edit the cut",
        [](AppModel &model, const FilmCardContext &card, QWidget *parent) -> QWidget * {
            editstudio::EditTheCutRun *run =
                card.scenes ? editstudio::EditTheCutRun::forFilm(model, card.film.project.id) : nullptr;
            if (!run)
                return nullptr;
            return new editstudio::EditTheCutCard(*run, card.film.project, *card.scenes, parent);
        });
}

} // namespace tessary::viewcatalog
