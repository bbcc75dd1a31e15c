/*
 * Prices one paid shot of a scene, sends it and shows its state in a small sheet. A price check
 * gives `SceneShootModel` a quote, and only with a quote does `shoot()` send, through `PaidCall`.
 * An answered shot closes the sheet, a refused one drops the quote so that a new price is needed,
 * and a lost one keeps it so that the same call can be sent again. The model emits `changed` when
 * its state moves and `SceneShootSheet::sync` reads everything anew. Both waiting methods hold a
 * `QPointer` to the model, as it can be destroyed before the answer comes.
 */
#include "Tessary/storyboard/ui/scenedetail/SceneShootSheet.h"

#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/ui/SentTextField.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/PaidFollowers.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/TessaryButton.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

QString text(const char *english)
{
    return mcp::clientText(english);
}

// Starts a task that nobody waits for. The task is passed as a parameter, so it lives in the inner
// coroutine's own frame until it ends; a lambda capture would be gone as soon as this statement is
// over.
void runTask(QCoro::Task<> task)
{
    [](QCoro::Task<> held) -> QCoro::Task<> { co_await std::move(held); }(std::move(task));
}

} // namespace

SceneShootModel::Services SceneShootModel::Services::of(AppModel &model)
{
    Services services;
    // The functions below can be called after the rendering object is gone, so they hold it weakly
    // and throw in that case. `checkPrice()` and `shoot()` turn what `quote` and `request` throw
    // into the failure text.
    const QPointer<StoryboardRendering> rendering(StoryboardRendering::of(model));
    services.quote = [rendering](StoryboardScene scene, JSONValue::Object extras) -> QCoro::Task<std::pair<double, QString>> {
        if (!rendering)
            throw MCPClientError::invalidResponse();
        co_return co_await rendering->quoteSceneGeneration(std::move(scene), std::move(extras));
    };
    services.request = [rendering](StoryboardScene scene, JSONValue::Object extras) -> PaidCallRequest {
        if (!rendering)
            throw MCPClientError::invalidResponse();
        return rendering->sceneShootRequest(scene, extras);
    };
    services.send = [rendering](QString toolName, JSONValue::Object arguments) -> QCoro::Task<> {
        if (!rendering)
            throw MCPClientError::invalidResponse();
        co_await rendering->sendSceneShoot(std::move(toolName), std::move(arguments));
    };
    services.savedWork = &model.savedWork();
    // Read once, when the services are made: selecting another film later does not change the
    // receipt key of an open sheet. Without a selected film the id is empty.
    if (const StoryboardProjects *projects = StoryboardProjects::of(model))
        services.filmID = projects->selectedStoryboardID().value_or(QString());
    return services;
}

QString SceneShootModel::receiptKey(const QString &filmID, const QString &sceneUID, Mode mode)
{
    // Film "f1" and scene "s2" give "f1|s2|edit" or "f1|s2|force", so a lost edit and a lost
    // forced shot of the same scene are kept apart.
    return filmID + u'|' + sceneUID + (mode == Mode::edit ? QStringLiteral("|edit") : QStringLiteral("|force"));
}

// `PaidCall` is built from the members because the parameters have been moved from by then.
// Members are initialised in the order of their declaration, so the scene, mode and services must
// be declared before `m_paid`.
SceneShootModel::SceneShootModel(StoryboardScene scene, Mode mode, Services services, QObject *parent)
    : QObject(parent)
    , m_scene(std::move(scene))
    , m_mode(mode)
    , m_services(std::move(services))
    , m_paid(std::make_unique<PaidCall>(m_services.savedWork.data(), QStringLiteral("scene.shoot"),
          receiptKey(m_services.filmID, m_scene.uid, m_mode)))
{
    // A shot kept from before puts the model straight into the lost state. Its quote has to be
    // restored too, since `shoot()` does nothing without one and the sheet hides the confirming
    // button; a receipt without a cost counts as 0.
    if (m_paid->pickUpKept()) {
        const ConfirmedCallReceipt &held = *m_paid->receipt();
        m_quote = Quote{held.expectedCost.value_or(0), held.operationID.value_or(QString())};
        m_failure = m_paid->lostText();
        // The words come back from the context that `shoot()` stored with the call, so the field
        // shows what was sent, already trimmed.
        if (m_mode == Mode::edit && held.context) {
            const auto instruction = held.context->find(QStringLiteral("instruction"));
            if (instruction != held.context->end())
                m_instruction = instruction->second.asString().value_or(QString());
        }
    }
    // The held shot checked elsewhere (Activity) and answered with its work: its road's follower has it (the film
    // read again, the shot polled), and the sheet closes as after its own shot.
    if (PaidFollowers *followers = PaidFollowers::of(m_services.savedWork.data())) {
        connect(followers, &PaidFollowers::handedOver, this, [this](const ConfirmedCallReceipt &sent, const auto &) {
            // While this model's own call is running, `shoot()` closes the sheet itself. Road and
            // key must both match, as the signal also tells of other calls.
            if (!m_running && sent.road == m_paid->road() && sent.roadKey == m_paid->roadKey())
                emit closeRequested();
        });
    }
    // The held shot checked elsewhere (Activity): still held, it says why; settled, the sheet prices anew.
    connect(m_paid.get(), &PaidCall::followedElsewhere, this, [this] {
        // During a call of its own, `shoot()` sets the outcome; changing the quote or the failure
        // here would interfere with it.
        if (m_running || m_paid->isSending())
            return;
        if (m_paid->isLost()) {
            m_failure = m_paid->lostText();
        } else {
            m_quote.reset();
            m_failure.reset();
        }
        emit changed();
    });
}

SceneShootModel::~SceneShootModel() = default;

bool SceneShootModel::lost() const
{
    return m_paid->isLost();
}

void SceneShootModel::makeAnother()
{
    if (!m_paid->isLost() || m_running)
        return;
    if (!m_paid->makeAnother()) {
        // Still held: the disk refused to set it aside, and nothing new is priced.
        m_failure = m_paid->lostText();
        emit changed();
        return;
    }
    // The old quote belongs to the call just set aside. It must be gone before the new price is
    // asked, or the confirming button would still offer it.
    m_quote.reset();
    m_failure.reset();
    emit changed();
    runTask(checkPrice());
}

void SceneShootModel::setInstruction(const QString &text)
{
    // A lost shot keeps the words it was sent with.
    if (text == m_instruction || m_paid->isLost())
        return;
    // Kept as typed and trimmed only where it is used. The new revision makes `checkPrice()` throw
    // away an answer still on its way for the older words, and without a quote the changed
    // instruction cannot be sent unpriced.
    m_instruction = text;
    ++m_revision;
    m_quote.reset();
    emit changed();
}

// The price check, the request and the stored context all take their extras from here, so what is
// sent is what was priced.
JSONValue::Object SceneShootModel::extraArguments() const
{
    if (m_mode == Mode::force)
        return {{QStringLiteral("force"), JSONValue(true)}};
    return {{QStringLiteral("edit"), JSONValue(true)}, {QStringLiteral("instruction"), JSONValue(m_instruction.trimmed())}};
}

// One price check runs at a time, and none while a shot is running or lost. An edit also needs
// words other than spaces, and its length is measured on the untrimmed text.
bool SceneShootModel::canCheckPrice() const
{
    if (m_quoting || m_running || !m_services.quote || m_paid->isLost())
        return false;
    return m_mode == Mode::force || (!m_instruction.trimmed().isEmpty() && SentTextLimit::of(m_instruction).holds());
}

void SceneShootModel::appear()
{
    // An edit waits for its instruction and the button. A quote restored from a kept shot is left
    // alone, as it belongs to that call.
    if (m_mode == Mode::force && !m_quote)
        runTask(checkPrice());
}

QCoro::Task<> SceneShootModel::checkPrice()
{
    if (!canCheckPrice())
        co_return;
    const QPointer<SceneShootModel> self(this);
    const quint64 revision = m_revision;
    m_quoting = true;
    m_failure.reset();
    emit changed();
    // The result is gathered in locals, because the members may be touched only after the check
    // that the model still exists.
    std::optional<Quote> quoted;
    std::optional<QString> failure;
    try {
        const auto [cost, operationID] = co_await m_services.quote(m_scene, extraArguments());
        // A price that cannot be sent is no price: the start stays out of reach.
        if (!isUsablePrice(cost))
            failure = text("The server did not name a price for this tool");
        else
            quoted = Quote{cost, operationID};
    } catch (...) {
        failure = classifyFailure(std::current_exception()).message;
    }
    if (!self)
        co_return;
    // Cleared even when the answer is out of date; otherwise no further price could be asked.
    m_quoting = false;
    // If the check began at revision 3 and typing has made it 4, both the price and the failure
    // are dropped, and the person has to ask again.
    if (revision == m_revision) {
        m_quote = quoted;
        m_failure = failure;
    }
    emit changed();
}

QCoro::Task<> SceneShootModel::shoot()
{
    // The quote is the condition for paying. After a lost answer it is still set, so the same
    // method serves the first sending and the check.
    if (!m_quote || m_running || !m_services.send || !m_services.request)
        co_return;
    const QPointer<SceneShootModel> self(this);
    const Quote quote = *m_quote;
    m_running = true;
    m_failure.reset();
    emit changed();
    // The sender captures copies rather than `this`, so it reads nothing from the model when it
    // goes on after a wait.
    const auto send = m_services.send;
    const auto request = m_services.request;
    const StoryboardScene scene = m_scene;
    const PaidCall::Sender sender = [send, request, scene](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        // Arguments that hold "confirm" are complete and are sent exactly as the receipt kept
        // them.
        if (receipt.arguments.count(QStringLiteral("confirm"))) {
            co_await send(receipt.toolName, receipt.arguments);
            co_return;
        }
        // Kept by an earlier version, which made the call from the scene and its extras when it sent it, with the
        // whole credits as its expected cost: sent again as that version sent it.
        const std::optional<PaidWork> work = PaidWork::of(receipt.account.value_or(QStringLiteral("local")),
            receipt.roadKey.value_or(QStringLiteral("scene.shoot")));
        // The call is rebuilt from the scene and the kept context, with the cost rounded to whole
        // credits: 12.4 becomes 12 and 12.5 becomes 13. Operation id and creation time are carried
        // over from the receipt.
        const ConfirmedCallReceipt earlier = confirmedCallReceipt(request(scene, receipt.context.value_or(JSONValue::Object{})),
            PaidCallQuote{std::round(receipt.expectedCost.value_or(0)), receipt.operationID, std::nullopt}, *work,
            receipt.createdAt);
        co_await send(earlier.toolName, earlier.arguments);
    };
    // Starts as refused, so a request that could not even be built takes the refusal path below
    // with its reason in `unsent`.
    PaidCallEnd end = PaidCallEnd::refused;
    std::optional<QString> unsent;
    // A lost call is checked with the receipt it already has; building a new request here could
    // start and charge a second shot.
    if (m_paid->isLost()) {
        end = co_await m_paid->checkAgain(sender);
    } else {
        std::optional<PaidCallRequest> call;
        try {
            call = request(m_scene, extraArguments());
        } catch (...) {
            unsent = classifyFailure(std::current_exception()).message;
        }
        if (call) {
            m_paid->setQuote({quote.cost, quote.operationID, std::nullopt});
            call->details.kind = CreationKind::video;
            call->details.prompt = m_mode == Mode::edit ? m_instruction.trimmed() : m_scene.promptPreview;
            // The constructor reads the instruction back from this context when the call is found
            // again as lost.
            call->details.context = extraArguments();
            const std::optional<QString> film =
                m_services.filmID.isEmpty() ? std::nullopt : std::optional<QString>(m_services.filmID);
            end = co_await m_paid->send(std::move(*call), sender, PaidWorkPlace{film, m_scene.uid, std::nullopt});
        }
    }
    if (!self)
        co_return;
    m_running = false;
    if (end == PaidCallEnd::lost || end == PaidCallEnd::mismatched) {
        // It may have started and been charged: the same quote is sent again by the confirming button.
        m_failure = m_paid->lostText();
        emit changed();
        co_return;
    }
    if (end != PaidCallEnd::answered) {
        // A refusal that says all there is (nothing started, a moved price, the service's reason) is said as it is.
        const std::optional<QString> refusal = paidCallRefusalText(m_paid->lastFailure());
        // The reason for a request that could not be built comes first, since nothing was sent in
        // that case. Then come the refusal's own text, a general reading of the failure and, with
        // no failure at all, the plain sentence.
        m_failure = unsent ? unsent
            : refusal         ? refusal
            : m_paid->lastFailure() ? classifyFailure(m_paid->lastFailure()).message
                                    : text("The shot did not start.");
        // Another try has to start with a new price; without a quote the sheet shows the price
        // button again.
        m_quote.reset();
        emit changed();
        co_return;
    }
    emit changed();
    // Comes last because the sheet answers it by closing its dialog; no member is used after it.
    emit closeRequested();
}

// The text before the dot names the action and the text after it the price, so an edit reads "Edit
// clip · " followed by the credits.
QString sceneShootConfirmLabel(SceneShootModel::Mode mode, double cost, const QString &language)
{
    return mcp::fillFormat(text("%@ · %@"), {text(mode == SceneShootModel::Mode::edit ? "Edit clip" : "Shoot anyway"),
                                                 paidPriceCreditsText(PaidCallQuote{cost, std::nullopt, std::nullopt}, language)});
}

SceneShootSheet::SceneShootSheet(SceneShootModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("sceneShootSheet"));
    // The sheet takes ownership, so the model lives as long as the widgets that read it.
    model->setParent(this);
    setFixedWidth(480);
    const bool edit = model->mode() == SceneShootModel::Mode::edit;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    // Positions count from 0, people from 1: position 0 is shown as scene 1.
    const QString number = QString::number(model->scene().position + 1);
    m_title = new QLabel(mcp::fillFormat(text(edit ? "Edit the clip of scene %lld" : "Shoot scene %lld anyway?"), {number}), this);
    m_title->setObjectName(QStringLiteral("sceneShootTitle"));
    m_title->setFont(uiFont(17, QFont::DemiBold));
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    auto *explanation = new QLabel(text(edit ? "Say what to change. The clip is remade from the current one as a new take; "
                                               "the old one stays in the versions."
                                             : "It is shot as it is, past the checks that stopped it. Credit and duplicate "
                                               "checks still apply."),
        this);
    explanation->setFont(uiFont(12));
    explanation->setWordWrap(true);
    explanation->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(explanation);
    // In force mode no field is made and `m_instruction` is not set here, which is why `sync()`
    // tests it before use.
    if (edit) {
        // Held to the program's limit of a prompt, with Create's count and sentence: a longer one is never priced.
        auto *instruction = new SentTextField(kMaxPromptLength, this);
        m_instruction = instruction;
        m_instruction->setObjectName(QStringLiteral("sceneShootInstruction"));
        m_instruction->setFont(uiFont(13));
        m_instruction->setFixedHeight(90);
        m_instruction->setTabChangesFocus(true);
        m_instruction->setPlaceholderText(text("What should change in the clip?"));
        // A screen reader reads no placeholder as the field's name: the same words name it.
        m_instruction->setAccessibleName(text("What should change in the clip?"));
        // Filled before the signal is connected, so that putting in the restored words does not
        // count as typing.
        m_instruction->setPlainText(model->instruction());
        connect(m_instruction, &QPlainTextEdit::textChanged, this,
            [this] { m_model->setInstruction(m_instruction->toPlainText()); });
        column->addWidget(m_instruction);
        m_instructionCount = new SentTextCount(instruction, kMaxPromptLength,
            [](const QString &english) { return mcp::clientText(english.toUtf8().constData()); },
            QStringLiteral("The instruction is too long: %1 of %2 characters."), this);
        column->addWidget(m_instructionCount);
    }
    m_failure = new QLabel(this);
    m_failure->setObjectName(QStringLiteral("sceneShootFailure"));
    m_failure->setFont(uiFont(11.5));
    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette salmon = m_failure->palette();
    salmon.setColor(QPalette::WindowText, namedColor(NamedColor::appCoral));
    m_failure->setPalette(salmon);
    column->addWidget(m_failure);
    auto *row = new QHBoxLayout;
    m_cancel = new TessaryButton(ButtonKind::quiet, text("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("sceneShootCancel"));
    row->addWidget(m_cancel);
    row->addStretch(1);
    m_price = new TessaryButton(ButtonKind::secondary, text("Check the price"), this);
    m_price->setObjectName(QStringLiteral("sceneShootCheckPrice"));
    m_confirm = new TessaryButton(ButtonKind::primary, QString(), this);
    m_confirm->setObjectName(QStringLiteral("sceneShootConfirm"));
    m_confirm->setAutoDefault(true);
    m_confirm->setDefault(true);
    row->addWidget(m_price);
    row->addWidget(m_confirm);
    column->addLayout(row);

    // The window is looked up at the moment of closing, since the sheet may be put into its dialog
    // after it was built. Outside a dialog this does nothing.
    const auto closeDialog = [this] {
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->reject();
    };
    connect(m_cancel, &QPushButton::clicked, this, closeDialog);
    connect(m_model, &SceneShootModel::closeRequested, this, closeDialog);
    // The button has two jobs, chosen by the same `lost()` that picks its label in `sync()`.
    // `makeAnother()` starts the price check itself.
    connect(m_price, &QPushButton::clicked, this, [this] {
        if (m_model->lost())
            m_model->makeAnother();
        else
            runTask(m_model->checkPrice());
    });
    connect(m_confirm, &QPushButton::clicked, this, [this] { runTask(m_model->shoot()); });
    connect(m_model, &SceneShootModel::changed, this, &SceneShootSheet::sync);
    // A kept shot was picked up in the model's constructor, before any connection existed, so the
    // first state has to be read here.
    sync();
}

void SceneShootSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown more than once; the flag keeps a later showing from asking for a price
    // again.
    if (!m_appeared) {
        m_appeared = true;
        m_model->appear();
    }
}

// Without a quote only the price button shows, with a quote only the confirming one, and after a
// lost answer both, as the quote is kept then.
void SceneShootSheet::sync()
{
    const std::optional<SceneShootModel::Quote> &quote = m_model->quote();
    const bool lost = m_model->lost();
    // After a lost answer: Check again sends the same shot; a new one only through Make another.
    m_price->setVisible(!quote || lost);
    m_price->setEnabled(lost ? !m_model->running() : m_model->canCheckPrice());
    m_price->setText(lost ? text("Make another · charged again")
                          : text(m_model->quoting() ? "Checking the price…" : "Check the price"));
    // A name set by hand does not follow the button's text, so it is set again after each change
    // of label.
    m_price->setAccessibleName(m_price->text());
    m_confirm->setVisible(quote.has_value());
    m_confirm->setEnabled(quote.has_value() && !m_model->running());
    if (quote)
        m_confirm->setText(lost ? text("Check again") : sceneShootConfirmLabel(m_model->mode(), quote->cost, AppLanguage::current()));
    m_confirm->setAccessibleName(m_confirm->text());
    m_failure->setText(m_model->failure().value_or(QString()));
    m_failure->setVisible(m_model->failure().has_value());
    // Typing during a call would change the model's words and drop its quote while the earlier
    // words are being sent.
    if (m_instruction)
        m_instruction->setReadOnly(m_model->running());
    // As tall as its width asks for what it shows now (a wrapped failure, the lost call's buttons), so that its sheet
    // grows with it rather than cutting the text and squashing the buttons.
    if (QLayout *column = layout()) {
        // Labels and buttons may just have been shown or hidden; the layout has to take that in
        // before its height for the fixed width is asked.
        column->activate();
        setMinimumHeight(column->totalHeightForWidth(width()));
    }
}

// The model is made without a parent because the sheet's constructor adopts it; deleting the
// returned widget deletes both.
QWidget *makeSceneShootSheet(AppModel &model, const StoryboardScene &scene, SceneShootModel::Mode mode, QWidget *parent)
{
    return new SceneShootSheet(new SceneShootModel(scene, mode, SceneShootModel::Services::of(model)), parent);
}

} // namespace tessary
