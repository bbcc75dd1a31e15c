/*
 * Shows one character as a preview pane beside a column of form sections, while the form, the
 * price and the choices themselves live in the controller. Typing runs through the `edited`
 * handler into setForm, and the controller's changed signal runs refresh, which writes its state
 * back into the widgets; m_pushing keeps that write-back from counting as typing. refreshLive is
 * the narrower part of refresh, run on its own when the open storyboard changes. The portrait is
 * priced on the first show and again whenever the chosen source differs from the last one priced.
 * make() ties it together and depends on order: portraitOnly is set before the sheet is built, and
 * the full read starts after it.
 */
#include "Tessary/storyboard/ui/sheets/CharacterDetailSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/CreationKind.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/cast/CharacterStageReadiness.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Where the preview has no picture: orange at 18 % fading to black at 28 %.
class MissingGround final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        // Alpha counts to 255: 0.18 × 255 = 45.9, so 46 here, and 0.28 × 255 = 71.4, so 71 at the
        // bottom.
        gradient.setColorAt(0, QColor(255, 149, 0, 46));
        gradient.setColorAt(1, QColor(0, 0, 0, 71));
        painter.fillRect(rect(), gradient);
    }
};

// The caption bar under the picture, on the raised surface.
class RaisedBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), namedColor(NamedColor::appFieldRaised));
    }
};

// Stacks whatever is added to it with `spacing` between and no margins. buildPortrait and
// buildExtraViews cast the box's layout to QVBoxLayout without a check, so the layout made here
// has to stay of that type.
QWidget *column(QWidget *parent, int spacing)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

// The colour is given as a palette role, not as a fixed colour, so the label follows its palette.
// setCoral builds on this: it recolours WindowText, which shows on a label made with that role but
// not on one made with PlaceholderText.
QLabel *smallText(const QString &text, int size, QPalette::ColorRole role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(uiFont(size));
    label->setWordWrap(true);
    label->setForegroundRole(role);
    return label;
}

// Changes the label's own copy of the palette, so its neighbours keep their colour. Works on
// labels drawn with the WindowText role, as the price error and the upload refusal are.
void setCoral(QLabel *label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, namedColor(NamedColor::appCoral));
    label->setPalette(palette);
}

} // namespace

CharacterViewTile::CharacterViewTile(const QUrl &url, QWidget *parent)
    : QAbstractButton(parent)
    , m_url(url)
{
    setObjectName(QStringLiteral("characterDetail.viewTile"));
    // The size is fixed first because the picture's rect() and the badge's width() below are read
    // from it once; no layout places them later.
    setFixedSize(92, 92);
    setCursor(Qt::PointingHandCursor);
    auto *picture = new CachedImageView(640, this);
    picture->setContentMode(ImageContentMode::fill);
    picture->setGeometry(rect());
    // The picture covers the whole button, so without this it would take the clicks meant for the
    // tile and the view would not open.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setURL(url);
    m_remove = new RemoveBadge(20, 8, this);
    m_remove->setObjectName(QStringLiteral("characterDetail.viewTile.remove"));
    m_remove->setToolTip(AppLanguage::localized(QStringLiteral("Remove")));
    // Top right corner with a gap of 5: 92 - 20 - 5 = 67 from the left, 5 from the top.
    m_remove->move(width() - 20 - 5, 5);
    // The badge has to lie above the picture, which fills the tile, to be seen and clicked.
    m_remove->raise();
}

// Paints just the rounded ground. The picture is a child widget, so it is drawn over this, and the
// ground shows wherever the picture leaves the tile uncovered.
void CharacterViewTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 11, 11);
    painter.fillPath(shape, namedColor(NamedColor::appField));
}

// Builds every section from the controller as it stands, then connects the fields and fills them.
// The title starts empty because refresh sets it from the typed name. `voice.localized` is copied
// into m_localize before `voice` is moved into the voice editor further down; text() relies on
// that copy throughout the build.
CharacterDetailSheet::CharacterDetailSheet(CharacterDetailController *controller, VoiceEditorServices voice,
    QString outputMode, std::function<void(const GeneratedAsset &asset)> openAsset, SheetOperation *operation,
    QWidget *parent)
    : EditingSheet(kSize, QString(), AppLanguage::localized(QStringLiteral("Identity, continuity and voice")),
          QStringLiteral("Save character"), operation, parent)
    , m_controller(controller)
    , m_outputMode(std::move(outputMode))
    , m_openAsset(std::move(openAsset))
    , m_localize(voice.localized)
{
    setObjectName(QStringLiteral("characterDetailSheet"));
    // The sheet owns the controller from here on, so both go together. Coroutines and closures
    // that may outlive the sheet hold the controller through a QPointer for this reason.
    m_controller->setParent(this);
    setLeadingPane(buildPreview(), kPreviewWidth);
    bodyLayout()->setSpacing(20);

    // Until the character is read in full the fields take no typing.
    m_loadingRow = new QWidget(this);
    auto *loadingLayout = new QHBoxLayout(m_loadingRow);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    loadingLayout->setSpacing(8);
    m_loading = new SheetSpinner(SheetSpinner::Size::small, m_loadingRow);
    m_loading->setObjectName(QStringLiteral("characterDetail.loading"));
    loadingLayout->addWidget(m_loading);
    loadingLayout->addWidget(smallText(text("Reading the character…"), 11, QPalette::PlaceholderText, m_loadingRow), 1);
    bodyLayout()->addWidget(m_loadingRow);

    // Identity.
    QWidget *identity = column(this, 11);
    m_name = new LabeledTextField(QStringLiteral("Name"), identity);
    m_name->setObjectName(QStringLiteral("characterDetail.name"));
    m_description = new LabeledTextEditor(QStringLiteral("Description"), 68, identity);
    m_description->setObjectName(QStringLiteral("characterDetail.description"));
    m_appearance = new LabeledTextEditor(QStringLiteral("Full portrait prompt"), 118, identity);
    m_appearance->setObjectName(QStringLiteral("characterDetail.appearance"));
    // The editors wrap their lines: no sideways scrolling.
    for (LabeledTextEditor *editor : {m_description, m_appearance})
        editor->editor()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    identity->layout()->addWidget(m_name);
    identity->layout()->addWidget(m_description);
    identity->layout()->addWidget(m_appearance);
    bodyLayout()->addWidget(new SheetSection(QStringLiteral("Identity"), identity, this));

    bodyLayout()->addWidget(new SheetSection(QStringLiteral("Portrait"), buildPortrait(), this));

    // This is where `voice` is given away; nothing after this line may read it. The output mode
    // was already moved into the member, so the member is passed, not the emptied parameter.
    m_voice = new StoryboardCharacterVoiceEditor(std::move(voice), m_outputMode, false, this);
    m_voice->setObjectName(QStringLiteral("characterDetail.voice"));
    bodyLayout()->addWidget(new SheetSection(QStringLiteral("Voice"), m_voice, this));

    // portraitOnly is read while building, here and in the two panes, and not again by the sheet.
    // Widgets skipped this way are tested for null in refresh, refreshLive and makeOperation.
    if (!m_controller->portraitOnly()) {
        m_extraViews = new SheetSection(QStringLiteral("Extra views"), buildExtraViews(), this);
        m_extraViews->setObjectName(QStringLiteral("characterDetail.extraViews"));
        bodyLayout()->addWidget(m_extraViews);
    }
    bodyLayout()->addStretch(1);

    m_delete = new TessaryButton(ButtonKind::quiet, text("Delete character"));
    m_delete->setObjectName(QStringLiteral("characterDetail.delete"));
    setFooterLeading(m_delete);

    // Gathers the whole form whichever field changed: it starts from the controller's form and
    // overwrites all seven values from the widgets. The copy means that a field later added to the
    // form, but not to this sheet, would pass through unchanged.
    const auto edited = [this] {
        // pushForm sets the fields one after another. Without this check the new name would
        // trigger a read of the description still showing the old text, and that old text would be
        // written back into the controller's form.
        if (m_pushing)
            return;
        CharacterForm form = m_controller->form();
        form.name = m_name->text();
        form.description = m_description->text();
        form.appearance = m_appearance->text();
        const VoiceBindings &bindings = m_voice->bindings();
        form.voiceProvider = bindings.providerID;
        form.voiceID = bindings.voiceID;
        form.voiceName = bindings.voiceName;
        form.voiceDescription = bindings.description;
        m_controller->setForm(std::move(form));
    };
    connect(m_name, &LabeledTextField::textChanged, this, edited);
    connect(m_description, &LabeledTextEditor::textChanged, this, edited);
    connect(m_appearance, &LabeledTextEditor::textChanged, this, edited);
    connect(m_voice, &StoryboardCharacterVoiceEditor::bindingsChanged, this, edited);
    // Asks first and removes on a yes. The removal takes time and the sheet may be closed
    // meanwhile, so the work holds guarded pointers instead of `this`.
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        ask(m_controller->deleteTitle(m_localize),
            text("This removes the character from every scene. Generated portraits remain recoverable through Vemaris "
                 "history."),
            text("Delete"), [this] {
                const QPointer<CharacterDetailSheet> sheet(this);
                // The pointers are passed as parameters because a coroutine copies its parameters
                // into its own frame. Captures would stay in this local lambda, which is gone as
                // soon as the click handler returns, while the removal is still waiting.
                auto removal = [](QPointer<CharacterDetailSheet> shown,
                                   QPointer<CharacterDetailController> controller) -> QCoro::Task<> {
                    if (!controller)
                        co_return;
                    const bool removed = co_await controller->deleteCharacter();
                    // A failed removal leaves the sheet open with its edits. `shown` is looked at
                    // after the wait, since the sheet may have been destroyed in the meantime.
                    if (removed && shown)
                        Q_EMIT shown->closeRequested();
                };
                removal(sheet, m_controller);
            });
    });
    // Connected before the first refresh and before make() starts the read, so the read's outcome
    // reaches the fields even if it comes at once.
    connect(m_controller, &CharacterDetailController::changed, this, &CharacterDetailSheet::refresh);

    pushForm();
    refresh();
}

// Looks the English text up with the function that came with the voice services, or in the
// program's language when none was given. The English text itself is the key, so changing its
// wording also changes which translation is found.
QString CharacterDetailSheet::text(const char *english) const
{
    const QString key = QString::fromUtf8(english);
    return m_localize ? m_localize(key) : AppLanguage::localized(key);
}

// Makes the picture area, which takes all spare height, and the caption bar under it. The picture
// and the placeholder share one place; which of them shows is left to refreshLive.
QWidget *CharacterDetailSheet::buildPreview()
{
    auto *pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("characterDetail.preview"));
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The picture area's ground: black at 56 % under the picture.
    auto *ground = previewGround(143, pane);
    // Shows one of its two widgets at a time, so the placeholder replaces the picture instead of
    // being drawn behind it.
    m_previewStack = new QStackedLayout(ground);
    m_previewImage = new CachedImageView(640, ground);
    m_previewImage->setObjectName(QStringLiteral("characterDetail.previewImage"));
    m_previewImage->setContentMode(ImageContentMode::fit);
    m_previewStack->addWidget(m_previewImage);
    m_placeholder = new MissingGround(ground);
    auto *missingColumn = new QVBoxLayout(m_placeholder);
    missingColumn->setContentsMargins(28, 0, 28, 0);
    missingColumn->setSpacing(10);
    auto *symbol = new QLabel(m_placeholder);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(symbolIcon(QStringLiteral("person.crop.rectangle.stack"), QColor(255, 255, 255, 115)).pixmap(72, 72));
    m_missing = smallText(QString(), 11, QPalette::PlaceholderText, m_placeholder);
    m_missing->setObjectName(QStringLiteral("characterDetail.missingView"));
    m_missing->setAlignment(Qt::AlignCenter);
    missingColumn->addStretch(1);
    missingColumn->addWidget(symbol);
    missingColumn->addWidget(m_missing);
    missingColumn->addStretch(1);
    m_previewStack->addWidget(m_placeholder);
    layout->addWidget(ground, 1);

    auto *caption = new RaisedBar(pane);
    auto *row = new QHBoxLayout(caption);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(6);
    auto *stackSymbol = new QLabel(caption);
    stackSymbol->setPixmap(symbolIcon(QStringLiteral("rectangle.stack"), SymbolTone::primary).pixmap(12, 12));
    // Read once while building: a later storyboard change updates the readiness beside it, but not
    // this count.
    const qint64 sceneCount = m_controller->character().sceneCount;
    // Exactly 1 has a text of its own; every other count, 0 included, goes through the plural
    // format, so 3 gives "3 scenes".
    auto *scenes = new QLabel(sceneCount == 1 ? text("1 scene") : mcp::fillFormat(text("%lld scenes"), {QString::number(sceneCount)}),
        caption);
    scenes->setObjectName(QStringLiteral("characterDetail.sceneCount"));
    scenes->setFont(uiFont(10, QFont::DemiBold));
    row->addWidget(stackSymbol);
    row->addWidget(scenes);
    row->addStretch(1);
    if (!m_controller->portraitOnly()) {
        m_captionReadiness = new CharacterStageReadiness(m_controller->liveCharacter(), caption);
        row->addWidget(m_captionReadiness);
    }
    layout->addWidget(caption);
    return pane;
}

// Builds the price messages, the saved-view picker, the source, the reference choice and the
// actions. Nothing here decides what is visible or enabled: each control passes its event to the
// controller, and refresh sets its state from there.
QWidget *CharacterDetailSheet::buildPortrait()
{
    QWidget *portrait = column(this, 11);
    auto *layout = static_cast<QVBoxLayout *>(portrait->layout());

    m_priceError = smallText(QString(), 11, QPalette::WindowText, portrait);
    m_priceError->setObjectName(QStringLiteral("characterDetail.priceError"));
    m_priceError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setCoral(m_priceError);
    m_retryPrice = new TessaryButton(ButtonKind::secondary, text("Retry price check"), portrait);
    m_retryPrice->setObjectName(QStringLiteral("characterDetail.retryPrice"));
    layout->addWidget(m_priceError);
    layout->addWidget(m_retryPrice, 0, Qt::AlignLeft);
    // The returned task is dropped on purpose: the call never throws, and its result arrives
    // through the controller's changed signal. An older answer still under way does not count once
    // this one is asked.
    connect(m_retryPrice, &QAbstractButton::clicked, this, [this] { m_controller->refreshPortraitPrice(); });

    if (!m_controller->portraitOnly()) {
        m_readiness = new CharacterStageReadiness(m_controller->liveCharacter(), portrait);
        layout->addWidget(m_readiness);
        m_stages = new SheetSegmentedPicker(text("Saved view"), portrait);
        m_stages->setObjectName(QStringLiteral("characterDetail.stages"));
        // The segment values are the stage numbers as text. The handler below turns them back with
        // toInt and refresh selects with QString::number, so "2" has to remain the turnaround
        // sheet on both sides.
        m_stages->setSegments({{QStringLiteral("0"), text("Full body")}, {QStringLiteral("1"), text("Portrait")},
            {QStringLiteral("2"), text("Turnaround sheet")}});
        layout->addWidget(m_stages);
        connect(m_stages, &SheetSegmentedPicker::picked, this,
            [this](const QString &value) { m_controller->setPortraitStage(value.toInt()); });
        m_stageNote = smallText(text("This view shows the saved full-body image or turnaround sheet. Portrait actions "
                                     "below only update the portrait."),
            11, QPalette::PlaceholderText, portrait);
        m_stageNote->setObjectName(QStringLiteral("characterDetail.stageNote"));
        layout->addWidget(m_stageNote);
    }

    m_source = new StoryboardSourcePicker(QStringLiteral("Image model"), QStringLiteral("sparkles"), portrait);
    m_source->setObjectName(QStringLiteral("characterDetail.source"));
    // Done before selectionChanged is connected, so filling the picker cannot replace the source
    // the controller already holds.
    m_source->setSources(m_controller->sources());
    layout->addWidget(m_source);
    connect(m_source, &StoryboardSourcePicker::selectionChanged, this,
        [this](const QString &id) { m_controller->setSelectedSourceID(id); });

    m_useCurrent = new QCheckBox(text("Use the current portrait as an editing reference"), portrait);
    m_useCurrent->setObjectName(QStringLiteral("characterDetail.useCurrent"));
    m_useCurrent->setFont(uiFont(11));
    layout->addWidget(m_useCurrent);
    // refresh sets this box from the controller in turn. A check box emits toggled only on a real
    // change, so the round trip ends there instead of looping.
    connect(m_useCurrent, &QCheckBox::toggled, this, [this](bool on) { m_controller->setUseCurrentPortrait(on); });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(9);
    m_generate = new TessaryButton(ButtonKind::primary, QString(), portrait);
    m_generate->setObjectName(QStringLiteral("characterDetail.generate"));
    m_upload = new TessaryButton(ButtonKind::secondary, text("Upload"), portrait);
    m_upload->setObjectName(QStringLiteral("characterDetail.upload"));
    m_upload->setIcon(symbolIcon(QStringLiteral("square.and.arrow.up")));
    buttons->addWidget(m_generate);
    buttons->addWidget(m_upload);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_generate, &QAbstractButton::clicked, this, [this] { m_controller->startPortraitGeneration(); });
    connect(m_upload, &QAbstractButton::clicked, this, [this] { m_controller->uploadPortrait(); });

    // Holds the reason the last chosen file was not uploaded. Both uploads, portrait and extra
    // view, report through the same controller value, so a refused view is explained here too.
    m_refusal = smallText(QString(), 11, QPalette::WindowText, portrait);
    m_refusal->setObjectName(QStringLiteral("characterDetail.uploadRefusal"));
    setCoral(m_refusal);
    layout->addWidget(m_refusal);
    return portrait;
}

// Called only when the sheet is not portraitOnly, so m_angle, m_generateView and the tiles exist
// only then. Returns early, without a strip, when the character has no extra views.
QWidget *CharacterDetailSheet::buildExtraViews()
{
    QWidget *views = column(this, 11);
    auto *layout = static_cast<QVBoxLayout *>(views->layout());
    layout->addWidget(smallText(text("Additional angles help compatible video models keep this character consistent. "
                                     "The current portrait is supplied as the identity reference."),
        10, QPalette::PlaceholderText, views));
    m_angle = new LabeledTextEditor(QStringLiteral("Angle direction"), 72, views);
    m_angle->setObjectName(QStringLiteral("characterDetail.angle"));
    // The starting direction is set before textChanged is connected, so it is not sent back to the
    // controller as if it had been typed.
    m_angle->setText(m_controller->anglePrompt());
    layout->addWidget(m_angle);
    connect(m_angle, &LabeledTextEditor::textChanged, this, [this](const QString &prompt) {
        m_controller->setAnglePrompt(prompt);
    });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(9);
    m_generateView = new TessaryButton(ButtonKind::primary, text("Generate view"), views);
    m_generateView->setObjectName(QStringLiteral("characterDetail.generateView"));
    m_generateView->setIcon(symbolIcon(QStringLiteral("camera.rotate")));
    m_uploadView = new TessaryButton(ButtonKind::secondary, text("Upload view"), views);
    m_uploadView->setObjectName(QStringLiteral("characterDetail.uploadView"));
    m_uploadView->setIcon(symbolIcon(QStringLiteral("square.and.arrow.up")));
    buttons->addWidget(m_generateView);
    buttons->addWidget(m_uploadView);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_generateView, &QAbstractButton::clicked, this, [this] { m_controller->startViewGeneration(); });
    connect(m_uploadView, &QAbstractButton::clicked, this, [this] { m_controller->uploadView(); });

    // The views the character had when the sheet opened.
    const StoryboardCharacter &character = m_controller->character();
    if (character.angles.empty()) {
        // With a picture the person can generate a view right away; without one the text names the
        // missing step, as canGenerateView also demands a picture of the character.
        m_noViews = smallText(character.pictureURL() ? text("No extra views yet.")
                                                     : text("Create the main portrait before generating angles."),
            10, QPalette::PlaceholderText, views);
        m_noViews->setObjectName(QStringLiteral("characterDetail.noViews"));
        layout->addWidget(m_noViews);
        return views;
    }
    auto *scroll = new QScrollArea(views);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // As high as a tile, 92. Both scroll bars are off, so they take no room from the row, which
    // may be wider than the area.
    scroll->setFixedHeight(92);
    auto *strip = new QWidget(scroll);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const QUrl &url : character.angles) {
        auto *tile = new CharacterViewTile(url, strip);
        row->addWidget(tile);
        m_tiles.push_back(tile);
        // The address is captured by value: `url` is a reference into the character's list and has
        // to be the tile's own copy by the time of a click. Without an openAsset function the
        // click does nothing.
        connect(tile, &QAbstractButton::clicked, this, [this, url] {
            if (m_openAsset)
                m_openAsset(m_controller->viewAsset(url));
        });
        connect(tile->removeButton(), &QAbstractButton::clicked, this, [this, url] {
            ask(text("Remove this view?"), text("The picture is detached from this character."), text("Remove"),
                [this, url] {
                    // As with the removal of the character, controller and address travel as
                    // parameters, so they live in the coroutine and not in this short-lived
                    // lambda. The answer is not used, as the edit reports its own failure in the
                    // status line.
                    auto detach = [](QPointer<CharacterDetailController> controller, QUrl view) -> QCoro::Task<> {
                        if (controller)
                            co_await controller->detachView(std::move(view));
                    };
                    detach(m_controller, url);
                });
        });
    }
    row->addStretch(1);
    scroll->setWidget(strip);
    layout->addWidget(scroll);
    return views;
}

// Puts up one warning with Cancel and a destructive button, and runs `confirmed` only when that
// second button was clicked. It returns at once; the answer comes later through the finished
// signal.
void CharacterDetailSheet::ask(const QString &title, const QString &message, const QString &confirmTitle,
    std::function<void()> confirmed)
{
    // One question at a time: a second request while one is open is dropped, not queued.
    if (m_question)
        return;
    m_question = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
    m_question->setObjectName(QStringLiteral("characterDetail.question"));
    m_question->setInformativeText(message);
    m_question->addButton(text("Cancel"), QMessageBox::RejectRole);
    QPushButton *confirm = m_question->addButton(confirmTitle, QMessageBox::DestructiveRole);
    m_question->setAttribute(Qt::WA_DeleteOnClose);
    // The clicked button is compared, not the result number, because that number has no fixed
    // meaning for buttons added by text. Escape counts as Cancel through its reject role. The
    // sheet is the receiver, so `confirmed`, which may use the sheet, does not run once the sheet
    // is gone.
    connect(m_question, &QMessageBox::finished, this, [this, confirm, confirmed = std::move(confirmed)] {
        const bool yes = m_question && m_question->clickedButton() == confirm;
        // Cleared before `confirmed` runs, so the confirmed action could itself ask a further
        // question without being turned away by the check at the top.
        m_question = nullptr;
        if (yes)
            confirmed();
    });
    m_question->open();
}

// Writes the controller's form into the fields, the opposite way to the `edited` handler. Works on
// a copy of the form, so a change to the controller in the middle cannot mix two states.
void CharacterDetailSheet::pushForm()
{
    const CharacterForm form = m_controller->form();
    // Restores the earlier value on leaving the scope, so a push inside another push does not lift
    // the guard too soon.
    const QScopedValueRollback pushing(m_pushing, true);
    if (m_name->text() != form.name)
        m_name->setText(form.name);
    m_description->setText(form.description);
    m_appearance->setText(form.appearance);
    // Filled by position: provider, voice, name, description. The order has to match VoiceBindings
    // and the `edited` handler, or values would change places on their way back.
    const VoiceBindings bindings{form.voiceProvider, form.voiceID, form.voiceName, form.voiceDescription};
    if (m_voice->bindings() != bindings)
        m_voice->setBindings(bindings);
}

// Brings every widget in line with the controller. Runs on each changed signal, so also after
// every accepted keystroke; that is why the form is pushed only around the opening read and not
// each time.
void CharacterDetailSheet::refresh()
{
    const CharacterDetailController &controller = *m_controller;
    const bool editable = controller.editable();
    // Pushes while the read runs and once more when it has just ended: the row is then still
    // showing although the fields are editable. After that the row is hidden and typed text is
    // left alone. isHidden tells the row's own setting; isVisible would also be false while the
    // sheet itself is not shown yet, and the last push would be lost.
    if (!editable || !m_loadingRow->isHidden())
        pushForm();
    m_loadingRow->setVisible(!editable);
    for (QWidget *field : {static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_description),
             static_cast<QWidget *>(m_appearance), static_cast<QWidget *>(m_voice)})
        field->setEnabled(editable);
    setTitle(controller.title(m_localize));
    // A text over the program's limit is never sent: the count under it says why.
    const bool textsHold = m_description->holds() && m_appearance->holds() && (!m_angle || m_angle->holds());
    // The angle direction counts here too when the field exists. makeOperation repeats the same
    // conditions, so the two have to be changed together.
    setCanSave(controller.canSave() && textsHold);

    // A source other than the one priced (a choice, or the reload settling on an offered one) is priced anew.
    m_source->setSelection(controller.selectedSourceID());
    // Before the first show m_priceAsked is false and nothing is priced here. Afterwards, with "a"
    // priced and "b" chosen, the sources differ and one new price is asked.
    if (m_priceAsked && controller.selectedSourceID() != m_pricedSource) {
        // Stored before the call, so a refresh set off by the call itself finds the sources equal
        // and does not ask again without end. This pass then stops; the controls below are set by
        // the refresh that the next changed signal brings.
        m_pricedSource = controller.selectedSourceID();
        m_controller->refreshPortraitPrice();
        return;
    }
    const std::optional<QString> &priceError = controller.portraitPriceError();
    m_priceError->setVisible(priceError.has_value());
    m_retryPrice->setVisible(priceError.has_value());
    m_priceError->setText(priceError.value_or(QString()));
    m_retryPrice->setEnabled(!controller.portraitPricing());
    m_generate->setText(portraitGenerateTitle(controller.portraitPrice(), controller.portraitPricing(),
        AppLanguage::current(), m_localize));
    m_generate->setIcon(controller.portraitPrice() ? symbolIcon(QStringLiteral("wand.and.stars")) : QIcon());
    // canGeneratePortrait covers the source, the price and a prompt that is not blank. The length
    // of the appearance is known to the editor alone, so it is added here.
    m_generate->setEnabled(controller.canGeneratePortrait() && m_appearance->holds());
    m_useCurrent->setVisible(controller.referencePicture().has_value());
    m_useCurrent->setChecked(controller.useCurrentPortrait());
    m_refusal->setVisible(controller.uploadRefusal().has_value());
    m_refusal->setText(controller.uploadRefusal().value_or(QString()));
    // The note is made together with the picker, so one null check covers both. Stage 1 is the
    // portrait, the view the actions below change, and needs no note; 0 and 2 show it.
    if (m_stages) {
        m_stages->setValue(QString::number(controller.portraitStage()));
        m_stageNote->setVisible(controller.portraitStage() != 1);
    }
    if (m_generateView)
        m_generateView->setEnabled(controller.canGenerateView() && (!m_angle || m_angle->holds()));
    refreshLive();
}

// Updates what depends on the character as the storyboard holds it now: preview, readiness and the
// reference choice. It leaves the form alone, so it can run on any storyboard change while the
// person is typing.
void CharacterDetailSheet::refreshLive()
{
    const std::optional<QUrl> preview = m_controller->previewURL();
    // An unchanged address is not set again, so storyboard changes that have nothing to do with
    // the picture leave the view as it is.
    if (m_previewImage->url() != preview)
        m_previewImage->setURL(preview);
    m_previewStack->setCurrentWidget(preview ? static_cast<QWidget *>(m_previewImage) : m_placeholder);
    // The controller answers in English and text() translates it. The UTF-8 bytes are a temporary
    // that lasts until the end of this statement, long enough because text() copies them into its
    // key.
    m_missing->setText(text(m_controller->missingViewMessage().toUtf8().constData()));
    const StoryboardCharacter live = m_controller->liveCharacter();
    if (m_captionReadiness)
        m_captionReadiness->setCharacter(live);
    if (m_readiness)
        m_readiness->setCharacter(live);
    // Repeated from refresh because this method also runs alone: a first portrait arriving from a
    // generation makes the choice appear without a changed signal.
    m_useCurrent->setVisible(m_controller->referencePicture().has_value());
}

// Starts the pricing once. A spontaneous event comes from the window system, such as a minimised
// window being restored, and is not the first show.
void CharacterDetailSheet::showEvent(QShowEvent *event)
{
    EditingSheet::showEvent(event);
    // The price is asked when the preview is first shown, then whenever the source changes.
    if (event->spontaneous() || m_priceAsked)
        return;
    // Flag and source are both stored before the price is asked. Otherwise a refresh during the
    // call would see a source that was not priced and ask a second time.
    m_priceAsked = true;
    m_pricedSource = m_controller->selectedSourceID();
    m_controller->refreshPortraitPrice();
}

// Answers an empty function when the form may not be saved, even if the button's state was out of
// date. Otherwise the operation sends the form as it stands when it runs, not as it was when this
// was called.
SheetOperation::Operation CharacterDetailSheet::makeOperation()
{
    if (!m_controller->canSave() || !m_description->holds() || !m_appearance->holds() || (m_angle && !m_angle->holds()))
        return {};
    // The capture is read only before the first wait, while the closure is still there. Code added
    // after the co_await should not use `controller`, which lives in the closure and not in the
    // coroutine.
    return [controller = QPointer<CharacterDetailController>(m_controller)]() -> QCoro::Task<bool> {
        if (!controller)
            co_return false;
        co_return co_await controller->save();
    };
}

// Creates controller, save operation and sheet and joins them to the model. The sheet takes the
// controller; the operation stays with the model and deletes itself by way of the two connections
// below.
CharacterDetailSheet *CharacterDetailSheet::make(AppModel &model, const StoryboardCharacter &character,
    std::vector<GenerationSourceOption> sources, QString selectedSourceID, QString outputMode, bool portraitOnly,
    std::function<void(const GeneratedAsset &asset)> openAsset, QWidget *parent)
{
    auto *controller = new CharacterDetailController(character, std::move(sources), std::move(selectedSourceID),
        CharacterDetailServices::of(model));
    // Has to come before the sheet is built, since the constructor leaves out the stages, the
    // readiness and the extra views according to it.
    controller->setPortraitOnly(portraitOnly);
    // The save belongs to the model, so that closing the sheet lets it finish.
    auto *operation = new SheetOperation(&model);
    auto *sheet = new CharacterDetailSheet(controller, VoiceEditorServices::forModel(model), std::move(outputMode),
        std::move(openAsset), operation, parent);
    const QPointer<CharacterDetailSheet> shown(sheet);
    // Covers a save that ends after the sheet is gone: nobody else needs the operation then. While
    // the sheet is open it is kept, so that a failed save can be tried again.
    QObject::connect(operation, &SheetOperation::finished, operation, [operation, shown] {
        if (!shown)
            operation->deleteLater();
    });
    // The other case: the sheet goes while nothing is running, so no finished signal would come to
    // clean up. A running save is left alone here and removed by the handler above.
    QObject::connect(sheet, &QObject::destroyed, operation, [operation] {
        if (!operation->isRunning())
            operation->deleteLater();
    });
    // There may be no projects object, in which case the preview follows the controller's changes
    // alone. With the sheet as receiver, the connection ends when the sheet does.
    if (StoryboardProjects *projects = StoryboardProjects::of(model))
        QObject::connect(projects, &StoryboardProjects::openStoryboardChanged, sheet, &CharacterDetailSheet::refreshLive);
    // The draw buttons follow the program's generation: none starts while one is on its way.
    QObject::connect(&model, &AppModel::generationChanged, controller, &CharacterDetailController::changed);
    // Started last, when sheet and controller are connected. The task is dropped: the read never
    // throws, and the fields become editable whether or not it succeeds.
    controller->reload();
    return sheet;
}

} // namespace tessary
