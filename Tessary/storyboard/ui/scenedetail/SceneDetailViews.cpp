/*
 * Builds the editor for one storyboard scene in two forms: a fixed-size sheet with a media column
 * beside the inspector, and an embedded column holding the inspector alone. Either form takes the
 * SceneDetailModel as its child and tells it to appear on the first show. The model is the state
 * they share: buttons call it, and its changed signal brings the tab bar, the footer, the visible
 * page and the sheet's summary up to date. SceneInspectorBody makes the tab bar, the stacked pages
 * and the footer but places none of them; the form that owns it does.
 */
#include "Tessary/storyboard/ui/scenedetail/SceneDetailViews.h"

#include "Tessary/media/CachedImageView.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailSections.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/EscapeCloses.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tessary {

namespace {

// Keeps a resizable scroll area's contents at their full height as they grow (a tab's inputs added, a dialogue line
// more): after each change of the editor, once the new rows are shown, the area measures its contents again, so
// nothing is squeezed or left out of reach.
void followContents(QScrollArea *area, SceneDetailModel *model)
{
    // Setting widgetResizable, even to the value it already has, makes QScrollArea work out the
    // size of its contents afresh. The two nested zero timers put that two turns of the event loop
    // after the change. The area is the context of the connection and of both timers, so nothing
    // runs once it is gone.
    QObject::connect(model, &SceneDetailModel::changed, area, [area] {
        // New rows show on the next turn of the event loop; the area measures after them.
        QTimer::singleShot(0, area, [area] { QTimer::singleShot(0, area, [area] { area->setWidgetResizable(true); }); });
    });
}

QString text(const char *english)
{
    return mcp::clientText(english);
}

QLabel *makeLabel(const QString &content, qreal size, QFont::Weight weight, QWidget *parent)
{
    auto *made = new QLabel(content, parent);
    // Plain text keeps QLabel from reading markup into the content, so a "<" in it is shown as
    // typed.
    made->setTextFormat(Qt::PlainText);
    made->setFont(uiFont(size, weight));
    return made;
}

// Sets two palette roles because labels draw their text with WindowText and push buttons with
// ButtonText; one call then serves both kinds of widget.
void paintText(QWidget *target, const QColor &color)
{
    QPalette palette = target->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    target->setPalette(palette);
}

// A one-point rule across (horizontal) or down (vertical).
QFrame *rule(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    followColorScheme(line, [line](ColorScheme current) {
        // The two opacities multiply: 0.1 * 0.32 = 0.032, so the line is the text colour at 3.2 %.
        // It is worked out in the callback because the text colour differs between colour schemes.
        QPalette palette = line->palette();
        // The house divider (the text colour at 10 %), at 32 %.
        palette.setColor(QPalette::Window, withOpacity(primaryColor(current), 0.1 * 0.32));
        line->setPalette(palette);
    });
    return line;
}

void fillBackground(QWidget *widget, NamedColor color)
{
    // A plain QWidget does not paint its Window colour by itself; without this flag the palette
    // set below would have no visible effect.
    widget->setAutoFillBackground(true);
    followColorScheme(widget, [widget, color](ColorScheme current) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, namedColor(color, current));
        widget->setPalette(palette);
    });
}

QString sceneTitle(const StoryboardScene &scene)
{
    return mcp::fillFormat(text("Scene %lld"), {QString::number(sceneNumber(scene.position))});
}


} // namespace

// --- Tab bar

SceneTabBar::SceneTabBar(SceneDetailModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_slide(new QVariantAnimation(this))
    , m_shown(model.selectedTab())
{
    setObjectName(QStringLiteral("sceneTabBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    // The buttons are stored in the order of kSceneInspectorTabs and button() finds them by the
    // tab's enum value, so that list must name the tabs in enum order, starting at zero.
    for (const SceneInspectorTab tab : kSceneInspectorTabs) {
        auto *button = new QPushButton(text(sceneTabName(tab)), this);
        button->setObjectName(QStringLiteral("sceneTab_") + rawValue(tab));
        button->setFlat(true);
        button->setFont(uiFont(11, QFont::DemiBold));
        button->setFixedHeight(34);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
        // A click changes the model and nothing else. The highlight moves when the model's changed
        // signal comes back through sync(), so a tab chosen by other code moves it in the same
        // way.
        connect(button, &QPushButton::clicked, this, [this, tab] { m_model.setSelectedTab(tab); });
        layout->addWidget(button);
        m_buttons.push_back(button);
    }
    m_slide->setDuration(160);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_highlight = value.toRectF();
        update();
    });
    connect(&m_model, &SceneDetailModel::changed, this, [this] { sync(true); });
    // A new colour scheme needs new text and icon colours but no movement, hence the call without
    // animation.
    followColorScheme(this, [this](ColorScheme) { sync(false); });
}

QPushButton *SceneTabBar::button(SceneInspectorTab tab) const
{
    return m_buttons[std::size_t(tab)];
}

QRectF SceneTabBar::targetRect() const
{
    // The buttons are direct children of the bar, so their geometry is already in the coordinates
    // paintEvent() draws in.
    return QRectF(button(m_model.selectedTab())->geometry());
}

// Recolours all the tabs, then decides how the highlight gets to the selected one: put there at
// once when the tab is the same and nothing is moving, or when motion is unwanted; otherwise slid
// from where it is now.
void SceneTabBar::sync(bool animated)
{
    const ColorScheme current = currentColorScheme();
    for (const SceneInspectorTab tab : kSceneInspectorTabs) {
        QPushButton *shown = button(tab);
        const bool selected = tab == m_model.selectedTab();
        const QColor color = selected ? primaryColor(current) : secondaryColor(current);
        paintText(shown, color);
        shown->setIcon(symbolIcon(sceneTabSymbol(tab), color));
        shown->setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
    }
    // The model's changed signal also comes for edits that have nothing to do with tabs. With the
    // same tab and no slide running, the highlight is only put back on its button. While a slide
    // runs this branch is passed over, so the highlight does not jump to the end.
    if (m_shown == m_model.selectedTab() && m_slide->state() != QAbstractAnimation::Running) {
        m_highlight = targetRect();
        update();
        return;
    }
    m_shown = m_model.selectedTab();
    m_slide->stop();
    // A slide nobody can see, or one the reduced motion setting rules out, is replaced by a direct
    // jump.
    if (!animated || Appearance::instance().reduceMotion() || !isVisible()) {
        m_highlight = targetRect();
        update();
        return;
    }
    // Starts from the highlight as last drawn, not from the old tab's button. If Audio is chosen
    // while the highlight is halfway from Content to Media, it goes on from that halfway point and
    // takes the full 160 ms again.
    m_slide->setStartValue(m_highlight);
    m_slide->setEndValue(targetRect());
    m_slide->start();
}

void SceneTabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A running slide holds start and end rectangles measured before the resize and would carry
    // the highlight to an outdated place, so it is stopped and the highlight put on the selected
    // button directly.
    m_slide->stop();
    m_highlight = targetRect();
}

void SceneTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor primary = primaryColor(currentColorScheme());
    painter.setBrush(withOpacity(primary, 0.035));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
    // QRectF counts as valid only with a width and height above zero, so a highlight not yet
    // measured is left out.
    if (m_highlight.isValid()) {
        painter.setBrush(withOpacity(primary, 0.085));
        painter.drawRoundedRect(m_highlight, 9, 9);
    }
}

// --- Shared body

void askSceneDeletion(QWidget *parent, const QString &title, const QString &message, std::function<void()> remove)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("sceneDeletionQuestion"));
    // The box is on the heap and open() returns at once, so it has to delete itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setText(title);
    box->setInformativeText(message);
    QPushButton *cancel = box->addButton(text("Cancel"), QMessageBox::RejectRole);
    // Cancel answers both Escape and Return, so a key pressed in haste removes nothing; Delete has
    // to be chosen on purpose.
    box->setEscapeButton(cancel);
    box->setDefaultButton(cancel);
    QPushButton *confirm = box->addButton(text("Delete"), QMessageBox::DestructiveRole);
    // A child of the editor: when the editor goes (its scene removed elsewhere, the sheet closed, the film changed),
    // the question goes with it and nothing is removed.
    QObject::connect(box, &QMessageBox::finished, box, [box, confirm, remove = std::move(remove)] {
        // The finished signal comes for every way of closing the box. Only the Delete button leads
        // on to the removal, and an empty callback is passed over.
        if (box->clickedButton() == confirm && remove)
            remove();
    });
    box->open();
}

// The owner is the QObject parent of the body and the widget parent of the tab bar, the stack and
// the footer, so all of them go with it. The owner still has to put tabBar(), contents() and
// footer() into its own layout.
SceneInspectorBody::SceneInspectorBody(SceneDetailModel &model, SceneDeleteConfirmation confirm, QWidget *owner)
    : QObject(owner)
    , m_model(model)
    , m_confirm(std::move(confirm))
    , m_owner(owner)
    , m_tabBar(new SceneTabBar(model, owner))
    , m_contents(new QStackedWidget(owner))
    , m_footer(new QWidget(owner))
{
    m_content = new SceneContentPage(model, m_contents);
    m_media = new SceneMediaPage(model, m_contents);
    m_audio = new SceneAudioPage(model, m_contents);
    // Pages are added in the order of kSceneInspectorTabs, and sync() picks one by the tab's enum
    // value, so the two orders must agree. All three pages exist from the start, and changing tabs
    // only changes which one is shown.
    for (const SceneInspectorTab tab : kSceneInspectorTabs) {
        if (tab == SceneInspectorTab::content) {
            m_contents->addWidget(m_content);
            continue;
        }
        if (tab == SceneInspectorTab::media) {
            m_contents->addWidget(m_media);
            continue;
        }
        m_contents->addWidget(m_audio);
    }
    auto *row = new QHBoxLayout(m_footer);
    row->setContentsMargins(0, 0, 0, 0);
    m_delete = new TessaryButton(ButtonKind::quiet, text("Delete scene"), m_footer);
    m_delete->setObjectName(QStringLiteral("sceneDeleteButton"));
    m_delete->setIcon(symbolIcon(QStringLiteral("trash")));
    row->addWidget(m_delete);
    row->addStretch(1);
    m_cancel = new TessaryButton(ButtonKind::quiet, text("Cancel"), m_footer);
    m_cancel->setObjectName(QStringLiteral("sceneCancelButton"));
    row->addWidget(m_cancel);
    m_saveSpinner = new SpinnerView([] { return QColor(Qt::white); }, 1, m_footer);
    m_saveSpinner->setFixedSize(14, 14);
    m_saveSpinner->hide();
    row->addWidget(m_saveSpinner);
    m_save = new TessaryButton(ButtonKind::primary, text("Save scene"), m_footer);
    m_save->setObjectName(QStringLiteral("sceneSaveButton"));
    row->addWidget(m_save);
    connect(m_delete, &QPushButton::clicked, this, &SceneInspectorBody::deleteScene);
    connect(m_cancel, &QPushButton::clicked, &m_model, &SceneDetailModel::close);
    // The coroutine lambda captures nothing and gets the model as an argument. Arguments are
    // copied into the coroutine's frame, while captures stay in the lambda object, which is gone
    // once this statement ends and would be missing when save() resumes.
    connect(m_save, &QPushButton::clicked, this,
        [this] { [](SceneDetailModel *model) -> QCoro::Task<> { co_await model->save(); }(&m_model); });
    connect(&m_model, &SceneDetailModel::changed, this, &SceneInspectorBody::sync);
    sync();
}

void SceneInspectorBody::deleteScene()
{
    if (m_model.isDeleting())
        return;
    const QString title = mcp::fillFormat(text("Delete scene %lld?"),
        {QString::number(sceneNumber(m_model.scene().position))});
    const QString message = text("The frame, video and dialogue will leave the current cut. Vemaris keeps a restore point.");
    // Without a way to ask, nothing is deleted; the scene is never removed unasked.
    if (!m_confirm)
        return;
    // The answer can come much later. The QPointer turns null if the model went with its editor in
    // the meantime, and isDeleting() is checked again because a deletion may have started while
    // the question was open.
    m_confirm(m_owner, title, message, [model = QPointer<SceneDetailModel>(&m_model)] {
        if (!model || model->isDeleting())
            return;
        [](SceneDetailModel *model) -> QCoro::Task<> { co_await model->deleteScene(); }(model.data());
    });
}

// Runs after every model change and once at the end of the constructor. Delete is off while a
// deletion or a save runs; whether Save is on is left to the model's canSave().
void SceneInspectorBody::sync()
{
    m_contents->setCurrentIndex(int(m_model.selectedTab()));
    m_delete->setEnabled(!m_model.isDeleting() && !m_model.saving());
    m_save->setEnabled(m_model.canSave());
    m_saveSpinner->setVisible(m_model.saving());
}

// --- Media column

SceneMediaColumn::SceneMediaColumn(SceneDetailModel &model, std::function<void(const GeneratedAsset &)> openAsset,
    QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_openAsset(std::move(openAsset))
    , m_preview(new CachedImageView(640, this))
{
    setObjectName(QStringLiteral("sceneMediaColumn"));
    setFixedWidth(kWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const StoryboardScene &scene = model.scene();
    m_preview->setContentMode(ImageContentMode::fit);
    m_preview->setPlaceholderColor(QColor(Qt::transparent));
    auto *placeholder = new QLabel;
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setPixmap(symbolIcon(QStringLiteral("viewfinder"), withOpacity(QColor(Qt::white), 0.38)).pixmap(64, 64));
    m_preview->setPlaceholder(placeholder);
    m_preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_preview->setURL(scene.imageURL);
    // The frame lies on black at 58 % however its shape leaves room around it.
    auto *stage = new QWidget(this);
    stage->setAutoFillBackground(true);
    QPalette darkened = stage->palette();
    darkened.setColor(QPalette::Window, withOpacity(QColor(Qt::black), 0.58));
    stage->setPalette(darkened);
    auto *staging = new QVBoxLayout(stage);
    staging->setContentsMargins(0, 0, 0, 0);
    // Adding the preview to this layout moves it from the column to the stage, so the dark fill
    // lies behind it.
    staging->addWidget(m_preview);
    layout->addWidget(stage, 1);

    auto *actions = new QWidget(this);
    fillBackground(actions, NamedColor::appPanel);
    auto *column = new QVBoxLayout(actions);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // Each open button is made only if the scene has that file when the column is built. The
    // stretches on both sides keep one button or two in the middle.
    if (scene.imageURL) {
        m_openFrame = new TessaryButton(ButtonKind::secondary, text("Open frame"), actions);
        m_openFrame->setObjectName(QStringLiteral("sceneOpenFrame"));
        connect(m_openFrame, &QPushButton::clicked, this, [this] { open(*m_model.scene().imageURL, MediaKind::image); });
        buttons->addWidget(m_openFrame);
    }
    if (scene.videoURL) {
        m_openVideo = new TessaryButton(ButtonKind::secondary, text("Open video"), actions);
        m_openVideo->setObjectName(QStringLiteral("sceneOpenVideo"));
        connect(m_openVideo, &QPushButton::clicked, this, [this] { open(*m_model.scene().videoURL, MediaKind::video); });
        buttons->addWidget(m_openVideo);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto *strip = new QHBoxLayout;
    strip->setSpacing(0);
    for (const SceneStatusKind kind : {SceneStatusKind::frame, SceneStatusKind::video, SceneStatusKind::audio}) {
        // A stretch before each status but the first spreads the three across the row: frame at
        // the left edge, video between, audio at the right edge.
        if (kind != SceneStatusKind::frame)
            strip->addStretch(1);
        const SceneStatusLabel status = sceneStatusLabel(kind, scene);
        auto *glyph = new QLabel(actions);
        auto *label = makeLabel(status.text, 10, QFont::DemiBold, actions);
        label->setObjectName(QStringLiteral("sceneStatus"));
        // The status is captured by value because it is local to this turn of the loop, while the
        // callback runs again at later scheme changes.
        followColorScheme(label, [glyph, label, status](ColorScheme current) {
            const QColor color = status.ready ? namedColor(NamedColor::appMint, current) : secondaryColor(current);
            paintText(label, color);
            glyph->setPixmap(symbolIcon(status.symbol, color).pixmap(12, 12));
        });
        auto *pair = new QHBoxLayout;
        pair->setSpacing(4);
        pair->addWidget(glyph);
        pair->addWidget(label);
        strip->addLayout(pair);
        m_status.append(label);
    }
    column->addLayout(strip);
    layout->addWidget(actions);
}

void SceneMediaColumn::open(const QUrl &url, MediaKind kind)
{
    if (!m_openAsset)
        return;
    // The prompt comes from the current edits, not from the scene, so the opened asset carries the
    // wording now in the editor. The kind decides between the video and the image prompt.
    const SceneEdits &edits = m_model.edits();
    m_openAsset(sceneMediaAsset(m_model.scene(), url, kind,
        kind == MediaKind::video ? edits.videoPrompt : edits.imagePrompt, QDateTime::currentDateTime()));
}

// --- Sheet form

SceneDetailDialog::SceneDetailDialog(SceneDetailModel *model, std::function<void(const GeneratedAsset &)> openAsset,
    SceneDeleteConfirmation confirm, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("sceneDetailDialog"));
    // The dialog becomes the model's owner, so the model is destroyed with it and the caller must
    // not delete it as well.
    model->setParent(this);
    setFixedSize(kWidth, kHeight);
    fillBackground(this, NamedColor::appBackground);
    // The dialog does not close itself. It passes the model's request on, and whoever holds the
    // dialog takes it away.
    connect(model, &SceneDetailModel::closeRequested, this, &SceneDetailDialog::closeRequested);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_media = new SceneMediaColumn(*model, std::move(openAsset), this);
    row->addWidget(m_media);
    row->addWidget(rule(Qt::Vertical, this));

    auto *inspector = new QWidget(this);
    auto *pane = new QVBoxLayout(inspector);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(0);
    m_body = new SceneInspectorBody(*model, std::move(confirm), inspector);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(22, 20, 22, 14);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    m_title = makeLabel(sceneTitle(model->scene()), 22, QFont::DemiBold, inspector);
    m_title->setObjectName(QStringLiteral("sceneDetailTitle"));
    m_summary = makeLabel(QString(), 10, QFont::Medium, inspector);
    m_summary->setObjectName(QStringLiteral("sceneDetailSummary"));
    m_summary->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(m_title);
    titles->addWidget(m_summary);
    header->addLayout(titles);
    header->addStretch(1);
    m_close = new TessaryButton(ButtonKind::quiet, inspector);
    m_close->setObjectName(QStringLiteral("sceneDetailClose"));
    m_close->setIcon(symbolIcon(QStringLiteral("xmark")));
    m_close->setAccessibleName(text("Close"));
    m_close->setToolTip(text("Close"));
    connect(m_close, &QPushButton::clicked, model, &SceneDetailModel::close);
    header->addWidget(m_close, 0, Qt::AlignTop);
    pane->addLayout(header);

    auto *tabs = new QHBoxLayout;
    tabs->setContentsMargins(22, 0, 22, 14);
    // The tab bar and the footer are placed outside the scroll area, so they stay in sight while a
    // long page scrolls.
    tabs->addWidget(m_body->tabBar());
    pane->addLayout(tabs);
    pane->addWidget(rule(Qt::Horizontal, inspector));

    auto *scroll = makeVerticalScrollArea(inspector);
    auto *holder = new QWidget;
    auto *holding = new QVBoxLayout(holder);
    holding->setContentsMargins(22, 22, 22, 22);
    holding->addWidget(m_body->contents());
    scroll->setWidget(holder);
    followContents(scroll, model);
    // This has to come after setWidget(), which turns on the background fill of the widget it is
    // given. With both fills off, the dialog's own background shows through.
    scroll->viewport()->setAutoFillBackground(false);
    holder->setAutoFillBackground(false);
    pane->addWidget(scroll, 1);
    pane->addWidget(rule(Qt::Horizontal, inspector));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(18, 18, 18, 18);
    footer->addWidget(m_body->footer());
    pane->addLayout(footer);
    row->addWidget(inspector, 1);

    connect(model, &SceneDetailModel::changed, this, &SceneDetailDialog::sync);
    sync();
}

void SceneDetailDialog::sync()
{
    // Reads the edits, so the line follows changes as they are made. A duration of 8, an aspect
    // ratio of 9:16 and three cast members give "8 seconds · 9:16 · 3 cast" in English.
    const SceneEdits &edits = m_model->edits();
    m_summary->setText(mcp::fillFormat(text("%lld seconds · %@ · %lld cast"),
        {QString::number(edits.duration), m_model->project().aspectRatio, QString::number(edits.castIDs.size())}));
}

void SceneDetailDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, but the model is told to appear only
    // the first time.
    if (!m_appeared) {
        m_appeared = true;
        m_model->appear();
    }
}

// --- Embedded form

SceneDetailEmbedded::SceneDetailEmbedded(SceneDetailModel *model, SceneDeleteConfirmation confirm, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_escape(new EscapeCloses([model] { model->close(); }, this))
{
    setObjectName(QStringLiteral("sceneDetailEmbedded"));
    // As in the sheet, the model now belongs to this widget and is destroyed with it.
    model->setParent(this);
    m_body = new SceneInspectorBody(*model, std::move(confirm), this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(m_body->tabBar());
    column->addWidget(m_body->contents());
    column->addWidget(m_body->footer());
    // The stretch takes up spare height at the bottom, so the tabs, the page and the footer stay
    // together at the top.
    column->addStretch(1);
}

void SceneDetailEmbedded::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Put in at every show, outside the check for the first one, because hideEvent() takes it out
    // each time. A hidden editor thus does not react to Escape.
    m_escape->install();
    if (!m_appeared) {
        m_appeared = true;
        m_model->appear();
    }
}

void SceneDetailEmbedded::hideEvent(QHideEvent *event)
{
    m_escape->remove();
    QWidget::hideEvent(event);
}

} // namespace tessary
