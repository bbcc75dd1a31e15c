/*
 * Works out the film's facts and stage rows as plain values and shows them in a side panel. A
 * caller hands the finished values to setInputs, which skips equal ones and otherwise has rebuild
 * fill the panel. The constructor makes the lasting parts (header, boxes, film block and hint),
 * while rebuild discards the fact and stage rows and makes them anew. A click on a stage row
 * passes its step to the callback given at construction. A change of colour scheme rebuilds from
 * the stored inputs.
 */
#include "Tessary/storyboard/ui/production/FilmInspector.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/ui/production/FilmHeader.h"
#include "Tessary/storyboard/ui/production/FilmSelection.h"
#include "Tessary/storyboard/ui/production/InspectorBlocks.h"
#include "Tessary/storyboard/ui/production/ProductionPieces.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

// Looks the text up in the language current at the time of the call. Fact labels and stage titles
// therefore stay English in their structs and are translated when rebuild makes the rows.
QString text(const char *english)
{
    return applicationText(QString::fromUtf8(english), AppLanguage::current());
}

} // namespace

QString filmFormatText(const std::optional<StoryboardProjectSnapshot> &snapshot, const QString &projectRatio)
{
    // filmSummary takes its ratio from the same function but drops an unreadable one. The "Format"
    // fact shows whatever non-blank text comes back.
    return filmShape(snapshot, projectRatio);
}

std::vector<FilmFact> filmFacts(const std::vector<StoryboardScene> &filmScenes, qint64 runtime,
    const std::optional<StoryboardProjectSnapshot> &snapshot, const QString &projectRatio)
{
    // The scenes are counted as given, so the caller must already have left out those not in the
    // film. filmStageRows differs: it takes all scenes and filters them itself.
    std::vector<FilmFact> facts{{"Scenes in the film", QString::number(filmScenes.size())},
        {"Runtime", filmDurationText(runtime)}};
    // What counts is whether a target is set, not its size: a target of 0 still gets a line,
    // reading "0:00".
    if (snapshot && snapshot->targetDuration)
        facts.push_back({"Film target", filmDurationText(*snapshot->targetDuration)});
    if (const QString format = filmFormatText(snapshot, projectRatio).trimmed(); !format.isEmpty())
        facts.push_back({"Format", format});
    return facts;
}

std::vector<FilmStageRow> filmStageRows(const std::vector<StoryboardCharacter> &characters,
    const StoryboardReferenceBoard &board, const std::vector<StoryboardScene> &scenes,
    const std::optional<StoryboardProjectSnapshot> &snapshot)
{
    const qint64 pictured = std::count_if(characters.begin(), characters.end(),
        [](const StoryboardCharacter &character) { return character.pictureURL().has_value(); });
    const qint64 filmCount = std::count_if(scenes.begin(), scenes.end(), sceneInFilm);
    // drawnFrameCount also turns to the snapshot when there are no film scenes, so both halves of
    // the pair change source together. With 3 film scenes, 2 of them drawn, the row reads "2/3";
    // with none and a snapshot of 8 scenes and 5 pictures, "5/8".
    const qint64 frameBase = filmCount > 0 ? filmCount : (snapshot ? snapshot->sceneCount : 0);
    const qint64 videos = snapshot ? snapshot->videoCount : 0;
    // Here the snapshot comes first even when film scenes are at hand, so the bases can differ: 5
    // film scenes beside a snapshot of 6 give frames over 5 and clips over 6.
    const qint64 videoBase = snapshot ? snapshot->sceneCount : filmCount;
    const auto pair = [](qint64 done, qint64 all) { return QStringLiteral("%1/%2").arg(done).arg(all); };
    return {{"Characters", QStringLiteral("characters"), pair(pictured, qint64(characters.size()))},
        {"References", QStringLiteral("references"),
            QString::number(qint64(board.cards.size()) + qint64(board.referenceSlots.size()))},
        {"Frames", QStringLiteral("frames"), pair(drawnFrameCount(scenes, snapshot), frameBase)},
        {"Video", QStringLiteral("video"), pair(videos, videoBase)},
        {"Assembly", QStringLiteral("assembly"), finalVideoURL(snapshot) ? text("ready") : QStringLiteral("—")}};
}

const char *inspectorHint(const QString &activeStage)
{
    return activeStage == QLatin1String("cast") || activeStage == QLatin1String("references")
        ? "Select a card to see it here."
        : "Select a scene to see it here.";
}

// MARK: FilmInspector

FilmInspector::FilmInspector(std::function<void(const QString &step)> goToStage, std::function<void()> hide,
    std::function<void()> openFilm, QWidget *parent)
    : QWidget(parent)
    , m_goToStage(std::move(goToStage))
{
    setObjectName(QStringLiteral("filmInspector"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    const InspectorHead head = addInspectorHead(column, this, {}, std::move(hide));
    m_header = head.header;
    // The title and subtitle labels belong to the header. The pointers are kept for the accessors,
    // and rebuild changes the texts through the header.
    m_title = m_header->titleLabel();
    m_title->setObjectName(QStringLiteral("filmInspectorTitle"));
    m_subtitle = m_header->subtitleLabel();
    m_subtitle->setObjectName(QStringLiteral("filmInspectorSubtitle"));
    m_hide = head.hide;
    m_factsBox = inspectorBox(this);
    m_facts = new QVBoxLayout(m_factsBox);
    m_facts->setContentsMargins(11, 11, 11, 11);
    m_facts->setSpacing(7);
    column->addWidget(m_factsBox);
    m_rowsBox = inspectorBox(this);
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    column->addWidget(m_rowsBox);
    // The finished film, while there is one.
    m_finalFilm = new FinalFilmBlock(std::move(openFilm), {}, this);
    m_finalFilm->hide();
    column->addWidget(m_finalFilm);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("filmInspectorHint"));
    m_hint->setWordWrap(true);
    m_hint->setFont(uiFont(11));
    column->addWidget(m_hint);
    // The stretch takes the spare height, which keeps the blocks together at the top.
    column->addStretch(1);
    // Text colours are set for one scheme while the rows are built, so a new scheme needs a
    // rebuild even with unchanged inputs.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, [this] {
        m_built = false;
        rebuild();
    });
}

void FilmInspector::setInputs(Inputs inputs)
{
    // Without the m_built test, a first call with inputs equal to the default ones would return
    // here and leave the header and hint texts unset.
    if (m_built && inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    rebuild();
}

void FilmInspector::rebuild()
{
    m_built = true;
    const ColorScheme scheme = currentColorScheme();
    m_header->setTexts(text("FILM"), m_inputs.title, m_inputs.subtitle);
    m_finalFilm->setVisible(m_inputs.finalFilm);
    m_hint->setText(m_inputs.hint);
    setTextColor(m_hint, secondaryColor(scheme));
    // takeAt hands the layout item to the caller, who must delete it. The widget is still a child
    // of its box and has to be deleted separately.
    while (QLayoutItem *item = m_facts->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The old rows are on their way out, and shownFacts reads through these pointers, so they must
    // be dropped along with them.
    m_factRows.clear();
    for (const FilmFact &fact : m_inputs.facts) {
        auto *line = new InspectorFactRow(text(fact.label), fact.value, m_factsBox);
        m_facts->addWidget(line);
        m_factRows.push_back(line);
    }
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // Deletion waits for the event loop: if m_goToStage leads back to setInputs, the clicked
        // button is still in the middle of its signal.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_rowButtons.clear();
    for (const FilmStageRow &stage : m_inputs.rows) {
        auto *button = new QToolButton(m_rowsBox);
        button->setObjectName(QStringLiteral("filmStageRow"));
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedHeight(30);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The button has no text of its own, only child labels, so assistive tools need the title
        // set here.
        button->setAccessibleName(text(stage.title));
        auto *row = new QHBoxLayout(button);
        row->setContentsMargins(10, 0, 10, 0);
        auto *title = new QLabel(text(stage.title), button);
        title->setFont(uiFont(12));
        auto *value = new QLabel(stage.value, button);
        value->setFont(monospaceFont(10.5));
        setTextColor(value, secondaryColor(scheme));
        auto *chevron = new QLabel(button);
        chevron->setPixmap(symbolIcon(QStringLiteral("chevron.forward")).pixmap(9, 9));
        row->addWidget(title);
        row->addStretch(1);
        row->addWidget(value);
        row->addWidget(chevron);
        // Mouse events pass through the labels to the button, so the whole row acts as one target.
        // This has to come after the children are made, since only existing ones are found.
        for (QWidget *child : button->findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The lambda needs its own copy: `stage` refers into m_inputs.rows, which the next
        // setInputs replaces.
        const QString step = stage.step;
        connect(button, &QToolButton::clicked, this, [this, step] {
            if (m_goToStage)
                m_goToStage(step);
        });
        m_rows->addWidget(button);
        m_rowButtons.push_back(button);
    }
}

std::vector<std::pair<QString, QString>> FilmInspector::shownFacts() const
{
    // Read back from the labels, so the names come out translated, unlike those in inputs().
    std::vector<std::pair<QString, QString>> shown;
    for (const InspectorFactRow *row : m_factRows)
        shown.emplace_back(row->label()->text(), row->value()->text());
    return shown;
}

} // namespace tessary
