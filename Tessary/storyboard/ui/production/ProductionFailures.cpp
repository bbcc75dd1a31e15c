/*
 * Builds the widgets shown when a film fails to load or its script fails to write, plus the card
 * that offers a draft sheet, and reads the failure reason out of a settings document. The widgets
 * keep no film state: each copies the project's id or a callback while it is built and hands its
 * clicks on. Paid actions are described in a Setup and given to a PaidProductionButton, while
 * plain actions run the caller's callback. The message of the load failure is the one text set
 * after construction.
 */
#include "Tessary/storyboard/ui/production/ProductionFailures.h"

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/ui/production/ProductionPieces.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarRules.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

// The language is read on each call. The constructors below call this once per label, so a label
// keeps the language that was current when it was built.
QString ownText(const char *english)
{
    return applicationText(QString::fromUtf8(english), AppLanguage::current());
}

} // namespace

// Three cases end without a reason: no "error" member, a value that has no text form, and text
// that is blank. For example "  Quota reached " gives "Quota reached", while "   " gives none.
std::optional<QString> scriptFailureReason(const JSONValue &document)
{
    const JSONValue::Object settings = providerbar::projectSettingsMetadata(document);
    const auto found = settings.find(QStringLiteral("error"));
    if (found == settings.end())
        return std::nullopt;
    const std::optional<QString> reason = found->second.stringValue();
    if (!reason)
        return std::nullopt;
    // Trimming comes before the empty test, so that a reason made only of spaces or line breaks
    // counts as absent and no blank message is shown.
    const QString trimmed = reason->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The equal stretches above and below keep the column in the middle of whatever height the view
// gets. The message label starts empty, and setMessage fills it.
NeedsAttentionView::NeedsAttentionView(std::function<void()> checkAgain, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("productionNeedsAttention"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addStretch(1);
    auto *glyph = new QLabel(this);
    glyph->setPixmap(symbolIcon(QStringLiteral("exclamationmark.triangle"), StoryboardPalette::orange()).pixmap(34, 34));
    layout->addWidget(glyph, 0, Qt::AlignHCenter);
    m_title = new QLabel(ownText("The project needs attention"), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(uiFont(15, QFont::DemiBold));
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("productionNotice"));
    // The message comes from outside, so it is shown as plain text; otherwise QLabel could take a
    // message with tags in it for rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFont(uiFont(11));
    m_message->setForegroundRole(QPalette::PlaceholderText);
    // The same 560 caps the minimum width in setMessage, so the two numbers have to change
    // together.
    m_message->setMaximumWidth(560);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(m_message, 0, Qt::AlignHCenter);
    m_checkAgain = new TessaryButton(ButtonKind::secondary, ownText("Check again"), this);
    m_checkAgain->setObjectName(QStringLiteral("productionCheckAgain"));
    m_checkAgain->setFont(uiFont(13, QFont::Medium));
    // The callback is moved into the button's connection, so the parameter is not to be used after
    // this line. An empty function is allowed, and a press then does nothing.
    connect(m_checkAgain, &QPushButton::clicked, this, [checkAgain = std::move(checkAgain)] {
        if (checkAgain)
            checkAgain();
    });
    layout->addWidget(m_checkAgain, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

// The label is centred in the layout and so gets only its preferred width, which for a wrapping
// label can be much narrower than the text. The minimum width set here prevents early wrapping: a
// text 200 px wide gets 208, one 900 px wide gets 560 and wraps. The measurement uses the label's
// font, which the constructor has already set.
void NeedsAttentionView::setMessage(const QString &message)
{
    m_message->setText(message);
    // A short message keeps to one line; a long one wraps at 560 px.
    m_message->setMinimumWidth(std::min(560, m_message->fontMetrics().horizontalAdvance(message) + 8));
}

// The stretches on both sides centre the two buttons, and the stretch under the row pushes it to
// the top.
ScriptFailureActions::ScriptFailureActions(AppModel &model, const StoryboardProject &project,
    std::function<void()> backToProjects, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("scriptFailureActions"));
    // The row stands right under the failure card; the space below stays empty.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    PaidProductionButton::Setup setup;
    setup.title = ownText("Try again");
    setup.symbol = QStringLiteral("arrow.clockwise");
    // The action and target are identifiers, not interface texts, so they are not passed through
    // ownText as the title and explanation are.
    setup.action = QStringLiteral("regenerate_script");
    setup.target = QStringLiteral("film");
    setup.storyboardID = project.id;
    setup.explanation = ownText("Writes the script again. The price is shown before anything starts.");
    // With the price off the button, the explanation has to say that it is shown before the start.
    setup.priceOnButton = false;
    // The setup is moved into the button, so every field must be filled before this line.
    m_retry = new PaidProductionButton(model, std::move(setup), this);
    m_retry->setObjectName(QStringLiteral("scriptFailureRetry"));
    m_retry->setFixedWidth(kRetryWidth);
    row->addWidget(m_retry, 0, Qt::AlignTop);
    m_back = new TessaryButton(ButtonKind::quiet, ownText("Back to projects"), this);
    m_back->setObjectName(QStringLiteral("scriptFailureBack"));
    m_back->setFont(uiFont(13, QFont::Medium));
    connect(m_back, &QPushButton::clicked, this, [backToProjects = std::move(backToProjects)] {
        if (backToProjects)
            backToProjects();
    });
    row->addWidget(m_back, 0, Qt::AlignTop);
    row->addStretch(1);
}

// Unlike the two widgets above, this card takes its button texts from the model's lookup instead
// of ownText; the heading receives the model and the English texts.
DraftSheetCard::DraftSheetCard(AppModel &model, const StoryboardProject &project, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("draftSheetCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new StepHeading(&model, QStringLiteral("STORYBOARD"), QStringLiteral("See the whole film first"),
        QStringLiteral("Do not want to draw every frame? Look at the whole clip on one cheap sheet, every scene in "
                       "your style."),
        this));
    PaidProductionButton::Setup setup;
    setup.title = model.localized(QStringLiteral("Draft storyboard sheet"));
    setup.symbol = QStringLiteral("rectangle.grid.2x2");
    setup.action = QStringLiteral("generate_draft_sheet");
    setup.target = QStringLiteral("film");
    setup.storyboardID = project.id;
    setup.explanation = model.localized(
        QStringLiteral("One sheet with every scene of the film in your style. It does not replace the frames of the scenes."));
    setup.priceOnButton = true;
    m_button = new PaidProductionButton(model, std::move(setup), this);
    m_button->setObjectName(QStringLiteral("draftSheetButton"));
    // A maximum and not a fixed width, unlike the retry button above, so the button can shrink in
    // a narrow column.
    m_button->setMaximumWidth(kButtonWidth);
    layout->addWidget(m_button, 0, Qt::AlignLeft);
}

} // namespace tessary
