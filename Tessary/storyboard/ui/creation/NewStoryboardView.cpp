/*
 * Builds the form for a new storyboard out of the configuration and fields that NewStoryboardState
 * holds, and keeps it in step with that state. A changed configuration or a language switch throws
 * the whole column away and makes it again, while changed answers only hide or reveal cards that
 * already exist. Answers live in the state and not in the widgets, which is what makes the rebuild
 * harmless to them. Three parallel lists tie each field id to its card and to its hiding rule, so
 * every step that touches one of them has to touch all three. Coming on screen starts the state's
 * preparation, and leaving the screen cancels it.
 */
#include "Tessary/storyboard/ui/creation/NewStoryboardView.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardUploadSection.h"

#include "Tessary/directors/SectionIntro.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardFoot.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardModeSections.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardSections.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardState.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tessary {

namespace {

Q_LOGGING_CATEGORY(lcNewStoryboard, "tessary.storyboard.creation")

constexpr int kColumnSpacing = 22;
constexpr int kHeadSpacing = 12;
constexpr int kBlurbWidth = 560;

// The emblem of the head: a rounded square of 80 px (radius 24) with the coral gradient from the top leading corner
// to the bottom trailing one, the clapper in white at its centre; it casts a coral glow below it.
class WizardEmblem final : public QWidget {
public:
    explicit WizardEmblem(QWidget *parent)
        : QWidget(parent)
    {
        // The fixed size is what lets the painting use constant offsets for the corners and the
        // glyph.
        setFixedSize(80, 80);
        auto *glow = new QGraphicsDropShadowEffect(this);
        QColor shadow = StoryboardPalette::coral();
        shadow.setAlphaF(0.45);
        glow->setColor(shadow);
        glow->setBlurRadius(44);
        glow->setOffset(0, 8);
        setGraphicsEffect(glow);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF square = rect();
        QLinearGradient gradient(square.topLeft(), square.bottomRight());
        gradient.setColorAt(0, StoryboardPalette::coral());
        gradient.setColorAt(0.5, StoryboardPalette::coralDeep());
        gradient.setColorAt(1, StoryboardPalette::orange());
        QPainterPath shape;
        shape.addRoundedRect(square, 24, 24);
        painter.fillPath(shape, gradient);
        // Half of the 38 px glyph is 19, so from the centre at 40 the glyph runs from 21 to 59 in
        // both directions.
        const QRectF glyph(square.center() - QPointF(19, 19), QSizeF(38, 38));
        symbolIcon(QStringLiteral("movieclapper.fill"), QColor(Qt::white)).paint(&painter, glyph.toRect());
    }
};

// The title of the head, 44 px black, filled with a gradient from the text colour through light coral to apricot.
class GradientTitle final : public QLabel {
public:
    explicit GradientTitle(QWidget *parent)
        : QLabel(parent)
    {
        setFont(uiFont(44, QFont::Black));
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRect area = contentsRect();
        // The gradient spans the wrapped text and not the label, so a short title in a wide window
        // still runs through all three colours. The flags must match those of drawText below, or
        // the measured box and the drawn lines would part.
        const QRect drawn = fontMetrics().boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, text());
        QLinearGradient gradient(drawn.topLeft(), drawn.topRight());
        gradient.setColorAt(0, palette().color(QPalette::WindowText));
        gradient.setColorAt(0.5, StoryboardPalette::coralLight());
        gradient.setColorAt(1, StoryboardPalette::apricot());
        // Text is drawn with the pen, so the gradient has to be the pen's brush; the painter's own
        // brush would not affect it.
        painter.setPen(QPen(QBrush(gradient), 1));
        painter.setFont(font());
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text());
    }
};

} // namespace

// The state is a child of the view and is made before any widget, because rebuild reads it and
// hands it to the cards.
NewStoryboardView::NewStoryboardView(AppModel &model, QWidget *parent, NewStoryboardCards cards)
    : QWidget(parent)
    , m_model(&model)
    , m_factories(std::move(cards))
    , m_state(new NewStoryboardState(model, this))
{
    setObjectName(QStringLiteral("newStoryboardView"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Made without texts, since rebuild sets them in the current language each time it runs.
    m_unavailable = new ProductionPlaceholder(QStringLiteral("arrow.triangle.2.circlepath"), QString(), QString(), this);
    m_unavailable->setObjectName(QStringLiteral("newStoryboardUnavailable"));
    m_stack->addWidget(m_unavailable);
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("newStoryboardForm"));
    m_column = new QVBoxLayout(m_form);
    m_column->setContentsMargins(0, 8, 0, 0);
    m_column->setSpacing(kColumnSpacing);
    m_stack->addWidget(m_form);

    // Only a new configuration changes which cards exist. Answers change with ordinary use of the
    // form, and rebuilding for them would replace the very card being edited.
    connect(m_state, &NewStoryboardState::configurationChanged, this, &NewStoryboardView::rebuild);
    connect(m_state, &NewStoryboardState::answersChanged, this, &NewStoryboardView::updateVisibility);
    rebuild();
}

NewStoryboardView::~NewStoryboardView() = default;

// Uses the same test by which rebuild chooses between the form and the unavailable page.
bool NewStoryboardView::isAvailable() const
{
    return m_state->configuration().has_value();
}

// Gives the first entry with this id. A section that claims several fields is returned for each of
// their ids, so different ids can lead to the same widget. With no configuration the lists are
// empty and the result is null.
QWidget *NewStoryboardView::card(const QString &fieldID) const
{
    for (size_t index = 0; index < m_cards.size(); ++index) {
        if (m_cardFields[index] == fieldID)
            return m_cards[index];
    }
    return nullptr;
}

QStringList NewStoryboardView::shownFieldIDs() const
{
    QStringList shown;
    for (size_t index = 0; index < m_cards.size(); ++index) {
        // isHidden asks about the card's own hidden flag, not whether its ancestors are on screen,
        // so switching to another page does not by itself empty the list.
        if (m_cards[index]->isHidden())
            continue;
        // The output mode section stays up while parts inside it come and go, so its widget says
        // nothing about these fields and the state is asked instead.
        if (m_listedWhenVisible.contains(m_cardFields[index])) {
            const StoryboardCreationField *field = m_state->field(m_cardFields[index]);
            if (!field || !m_state->isVisible(*field))
                continue;
        }
        shown << m_cardFields[index];
    }
    return shown;
}

// Runs from the constructor, on a configuration change and on a language change. It first empties
// the column and every pointer and list that refers to it, then either stops at the unavailable
// page or fills the column from top to bottom.
void NewStoryboardView::rebuild()
{
    // The column is made afresh from the new section; the answers stay in the state.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        // takeAt only detaches the item, and the widget remains a child of the form. Deletion
        // waits for the event loop because the rebuild may have been set off from within one of
        // these widgets. The closing stretch is an item without a widget, hence the check.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The old cards still exist at this point but are about to be deleted, so nothing may go on
    // pointing at them. m_warned is left alone, which keeps the warning about a field without a
    // card to one per id for the life of the view.
    m_cards.clear();
    m_cardFields.clear();
    m_followsVisibility.clear();
    m_listedWhenVisible.clear();
    m_settingsRow = nullptr;
    m_foot = nullptr;
    m_upload = nullptr;
    m_title = nullptr;
    m_intro = nullptr;
    if (!m_model)
        return;
    AppModel &model = *m_model;
    // Set before the early return, so that the page has its texts in the current language whenever
    // it is shown.
    m_unavailable->setTitle(model.localized(QStringLiteral("Storyboard configuration is unavailable")));
    m_unavailable->setDetail(
        model.localized(QStringLiteral("Refresh the Vemaris connection to download the current creation screen.")));
    const std::optional<StoryboardCreationConfiguration> &configuration = m_state->configuration();
    if (!configuration) {
        // The column stays empty on this path, so the accessors for the title, introduction,
        // settings row, upload section and foot give null until a configuration arrives.
        m_stack->setCurrentWidget(m_unavailable);
        return;
    }

    // The head.
    auto *head = new QWidget(m_form);
    auto *headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(0, 0, 0, 0);
    headColumn->setSpacing(kHeadSpacing);
    headColumn->addWidget(new WizardEmblem(head), 0, Qt::AlignHCenter);
    m_title = new GradientTitle(head);
    m_title->setObjectName(QStringLiteral("newStoryboardTitle"));
    m_title->setText(model.localized(configuration->title));
    headColumn->addWidget(m_title);
    if (!configuration->subtitle.isEmpty()) {
        auto *subtitle = new QLabel(model.localized(configuration->subtitle), head);
        subtitle->setObjectName(QStringLiteral("newStoryboardSubtitle"));
        subtitle->setFont(uiFont(17));
        subtitle->setForegroundRole(QPalette::PlaceholderText);
        subtitle->setAlignment(Qt::AlignCenter);
        subtitle->setWordWrap(true);
        headColumn->addWidget(subtitle);
    }
    if (const std::optional<QString> blurb = SectionIntro::blurb(QStringLiteral("storyboards"))) {
        auto *line = new QLabel(model.localized(*blurb), head);
        line->setObjectName(QStringLiteral("newStoryboardBlurb"));
        line->setFont(uiFont(13));
        line->setForegroundRole(QPalette::PlaceholderText);
        line->setAlignment(Qt::AlignCenter);
        line->setWordWrap(true);
        line->setMaximumWidth(kBlurbWidth);
        // Centred by stretches rather than by alignment, so that the label wraps at the width it is given and
        // takes the height its lines need.
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        // The label's stretch of 100 against 1 on either side gives it nearly the whole row until
        // it reaches its maximum width. A 400 px row leaves it about 392 px; a 1000 px row stops
        // it at 560 and splits the remaining 440 between the two sides.
        row->addWidget(line, 100);
        row->addStretch(1);
        headColumn->addLayout(row);
    }
    auto *director = new TessaryButton(ButtonKind::quiet,
        model.localized(QStringLiteral("Rather have it made for you? Film does it with an AI director")), head);
    director->setObjectName(QStringLiteral("newStoryboardDirectorLink"));
    // The click handler holds the model weakly, so a click after the model is gone, or without
    // shell requests to reach, does nothing.
    const QPointer<AppModel> held = m_model;
    connect(director, &QAbstractButton::clicked, this, [held] {
        if (ShellRequests *requests = held ? ShellRequests::of(*held) : nullptr)
            requests->requestTool(AppTool::films);
    });
    headColumn->addWidget(director, 0, Qt::AlignHCenter);
    m_column->addWidget(head);

    // The section introduction, whose examples hand their idea and style to the form.
    const QPointer<NewStoryboardState> state = m_state;
    m_intro = new SectionIntro(model, QStringLiteral("storyboards"), false, std::nullopt, false,
        [state](const ShowcaseItem &item) {
            if (state)
                state->tryShowcaseItem(item);
        },
        m_form);
    m_column->addWidget(m_intro);

    // The sections in the column's order, each showing the fields it claims; a field no section claims is not shown
    // (its default still goes with the creation).
    const auto place = [this](QWidget *card, const QStringList &fieldIDs, bool followsVisibility) {
        // The card enters the layout once but the lists once per id. The idea card with its
        // long-prompts field, for instance, gives two entries with the same pointer. The three
        // pushes belong together, since the lists are read by a common index.
        m_column->addWidget(card);
        for (const QString &id : fieldIDs) {
            m_cards.push_back(card);
            m_cardFields.push_back(id);
            m_followsVisibility.push_back(followsVisibility);
        }
    };
    // Accepts null, so the result of a lookup can be passed straight in and an absent field simply
    // adds nothing.
    const auto placeFieldCard = [&](const StoryboardCreationField *field) {
        if (!field)
            return;
        const auto factory = m_factories.find(field->type);
        // An entry holding an empty function is treated like a missing one, because calling it
        // would throw.
        if (factory == m_factories.end() || !factory->second) {
            if (!m_warned.contains(field->id)) {
                m_warned.insert(field->id);
                qCWarning(lcNewStoryboard).noquote() << "The new-storyboard form has no card for the field"
                                                     << field->id << "of type" << rawValue(field->type)
                                                     << "; it is skipped.";
            }
            return;
        }
        // A factory may also decline by returning null, in which case the field gets no card and
        // no warning.
        if (QWidget *card = factory->second(model, *m_state, *field, m_form))
            place(card, {field->id}, true);
    };
    const std::vector<StoryboardCreationField> &fields = m_state->fields();
    if (const StoryboardCreationField *idea = m_state->field(u"idea")) {
        const StoryboardCreationField *longPrompts = m_state->field(u"long_prompts");
        QStringList ids{idea->id};
        if (longPrompts)
            ids << longPrompts->id;
        // The card covers two fields, so it is placed as not following visibility; otherwise the
        // last of the two ids checked would decide for the whole card.
        place(new NewStoryboardIdeaCard(model, *m_state, *idea,
                  longPrompts ? std::optional<StoryboardCreationField>(*longPrompts) : std::nullopt, m_form),
            ids, false);
    }
    if (const StoryboardCreationField *directives = m_state->field(u"extra_directives"))
        place(new NewStoryboardDirectivesCard(model, *m_state, *directives, m_form), {directives->id}, true);
    placeFieldCard(creationFieldOfType(fields, StoryboardCreationFieldType::styleGallery));
    // The video to clone: only for a first upload field that says how it is uploaded.
    if (const StoryboardCreationField *clone = creationFieldOfType(fields, StoryboardCreationFieldType::mediaUpload);
        clone && clone->upload) {
        // Kept in m_upload as well as in the lists, so that uploadSection can return it with its
        // own type.
        m_upload = new NewStoryboardUploadSection(model, *m_state, *clone, m_form);
        place(m_upload, {clone->id}, false);
    }
    auto *settings = new NewStoryboardSettingsRow(model, *m_state, m_form);
    m_settingsRow = settings;
    m_column->addWidget(settings);
    // The row itself says which fields it claims. It stands in the column even when it claims
    // none, and then has no entry in the lists.
    for (const QString &id : settings->fieldIDs()) {
        m_cards.push_back(settings);
        m_cardFields.push_back(id);
        m_followsVisibility.push_back(false);
    }
    if (const StoryboardCreationField *scriptModel = m_state->field(u"model"))
        place(new NewStoryboardModelSection(model, *m_state, *scriptModel, m_form), {scriptModel->id}, false);
    if (const StoryboardCreationField *mode = m_state->field(u"output_mode")) {
        auto *section = new NewStoryboardOutputModeSection(model, *m_state, *mode, m_form);
        m_column->addWidget(section);
        for (const QString &id : section->fieldIDs()) {
            m_cards.push_back(section);
            m_cardFields.push_back(id);
            m_followsVisibility.push_back(false);
            // Its switches and seconds show within it only while their fields are visible.
            if (id != mode->id)
                m_listedWhenVisible.insert(id);
        }
    }
    m_foot = new NewStoryboardFoot(model, *m_state, m_form);
    m_column->addWidget(m_foot);
    // Takes up the spare height, so the cards gather at the top instead of being spread apart.
    m_column->addStretch(1);
    // Done before the form becomes the current page, so that cards which start out hidden are not
    // seen first.
    updateVisibility();
    m_stack->setCurrentWidget(m_form);
}

// Touches only entries that follow visibility, each of which is a card with a single field, so no
// two entries contend for one widget. A field the state no longer knows hides its card.
void NewStoryboardView::updateVisibility()
{
    for (size_t index = 0; index < m_cards.size(); ++index) {
        if (!m_followsVisibility[index])
            continue;
        const StoryboardCreationField *field = m_state->field(m_cardFields[index]);
        m_cards[index]->setHidden(!field || !m_state->isVisible(*field));
    }
}

void NewStoryboardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. The form never left its place in the application then, so nothing is prepared
    // again.
    if (event->spontaneous())
        return;
    m_state->setOnScreen(true);
    const QPointer<NewStoryboardState> state = m_state;
    // The task holds the state weakly and checks it when it begins, as the state is destroyed
    // together with the view.
    m_prepare.start([state](CancellationToken) -> QCoro::Task<> {
        if (state)
            co_await state->prepare();
    });
}

void NewStoryboardView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Texts are localized when the widgets are made, so a new language needs new widgets.
    if (event->type() == QEvent::LanguageChange)
        rebuild();
}

void NewStoryboardView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only the options request is cut short; the answers stay.
    if (!event->spontaneous()) {
        // Mirrors showEvent: minimising the window is spontaneous and leaves a running preparation
        // alone.
        m_state->setOnScreen(false);
        m_prepare.cancel();
    }
}

} // namespace tessary
