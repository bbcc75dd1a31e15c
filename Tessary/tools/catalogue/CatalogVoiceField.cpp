/*
 * Builds a voice picker with a search box, filters, samples and deletion of the person's own
 * voices, and loads its list page by page. A change of provider, query or filter ends in
 * restart(), which cancels the running first-page load and begins another. Loaded pages land in
 * shared members such as m_voices, m_nextOffset, m_facets and m_failure, and the rebuild methods
 * redraw the widgets from those. The request key ties a page to what was asked, so a late answer
 * for an older request is dropped. Coroutines may outlive the field, so after a wait they check a
 * guarded pointer before they touch a member.
 */
#include "Tessary/tools/catalogue/CatalogVoiceField.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/data/ContentObjectKey.h"
#include "Tessary/generation/runs/RunTexts.h"
#include "Tessary/mcp/Deadline.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/media/ClipCache.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QAudioOutput>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

// How long a non-empty query rests before it is sent; see loadFirstPage.
constexpr std::chrono::milliseconds kTypingPause(300);

QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

// Sets both roles because labels paint with WindowText and buttons with ButtonText.
void setForeground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

// Qt Multimedia on its GStreamer backend: one player, given only the sample's local copy from the clip cache (never
// the address to stream); a sample without a copy, or whose copy cannot be played, reports once.
class MediaSamplePlayer final : public VoiceSamplePlayer {
public:
    explicit MediaSamplePlayer(SampleCopy localCopy) : m_localCopy(std::move(localCopy))
    {
        m_player.setAudioOutput(&m_output);
        // The callback is taken out before it is called. One bad sample can raise both this signal
        // and the status below, and the callback may start the next address at once, which stores
        // a callback of its own that must not be wiped afterwards.
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &m_player, [this] {
            if (auto failed = std::exchange(m_failed, nullptr))
                failed();
        });
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::InvalidMedia) {
                if (auto failed = std::exchange(m_failed, nullptr))
                    failed();
            }
        });
    }

    void play(const QUrl &url, std::function<void()> failed) override
    {
        // Cleared first, so an error raised while the old sample is stopped and unloaded is not
        // reported to anyone.
        m_failed = nullptr;
        m_player.stop();
        m_player.setSource(QUrl());
        // The raised attempt number makes any copy still being fetched for an earlier sample
        // stale. The task is not kept; the coroutine runs on by itself.
        playCopy(url, ++m_attempt, std::move(failed));
    }

    void pause() override
    {
        m_failed = nullptr;
        // Without this, a copy still on its way would start to play after the pause.
        ++m_attempt;
        m_player.pause();
    }

    [[nodiscard]] QUrl source() const override { return m_player.source(); }

private:
    // Takes its arguments by value, since the coroutine goes on after play() has returned and
    // references would dangle.
    QCoro::Task<> playCopy(QUrl url, int attempt, std::function<void()> failed)
    {
        // This class is no QObject, so a QPointer cannot watch it. The token dies with the player,
        // and it has to be checked before m_attempt is read.
        const std::weak_ptr<int> alive = m_alive;
        auto copying = m_localCopy ? m_localCopy(url) : ClipCache::shared().localFile(url);
        const std::optional<QUrl> copy = co_await copying;
        // Gone, stopped, or another sample asked for meanwhile: this one plays nothing.
        if (alive.expired() || attempt != m_attempt)
            co_return;
        // The callback is called directly, as m_failed is not set yet. It may start another
        // play(), so nothing after it touches the player.
        if (!copy || !copy->isLocalFile()) {
            if (failed)
                failed();
            co_return;
        }
        // Stored only now, so that errors from here on belong to this sample.
        m_failed = std::move(failed);
        m_player.setSource(*copy);
        m_player.play();
    }

    SampleCopy m_localCopy;
    QMediaPlayer m_player;
    QAudioOutput m_output;
    std::function<void()> m_failed;
    int m_attempt = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace

std::unique_ptr<VoiceSamplePlayer> makeMediaSamplePlayer(SampleCopy localCopy)
{
    return std::make_unique<MediaSamplePlayer>(std::move(localCopy));
}

// Binds the field to the model's services. Without a catalogue, loadVoices and deleteVoice stay
// empty, and the field then asks for nothing. Whether voices can be deleted is read once here and
// does not follow later changes.
CatalogVoiceField::Calls CatalogVoiceField::callsOf(AppModel &model)
{
    Calls calls;
    calls.sleeper = model.environment().sleeper;
    // Decides the order or choice of sample addresses through mediaURLCandidates. Lower-casing
    // first lets "RU" and "ru-RU" match alike.
    calls.preferStorageHost = AppLanguage::current().toLower().startsWith(QLatin1String("ru"));
    calls.makePlayer = [] { return makeMediaSamplePlayer(); };
    const QPointer<CatalogueService> catalogue = CatalogueService::of(model);
    if (!catalogue)
        return calls;
    calls.supportsDeleteVoice = catalogue->supportsDeleteVoice();
    // The service can go while the field lives, so the guarded pointer is checked again at each
    // call, and a service that is gone counts as a cancellation.
    calls.loadVoices = [catalogue](QString provider, QString query, qint64 offset, VoiceFilter filter,
                           bool facets) -> QCoro::Task<StoryboardVoicePage> {
        if (!catalogue)
            throw CancellationError();
        co_return co_await catalogue->loadVoices(provider, query, offset, filter, facets);
    };
    calls.deleteVoice = [catalogue](QString voiceID) -> QCoro::Task<> {
        if (!catalogue)
            throw CancellationError();
        co_await catalogue->deleteVoice(voiceID);
    };
    return calls;
}

CatalogVoiceField::CatalogVoiceField(Calls calls, QString provider, std::optional<QString> search, QWidget *parent)
    : QWidget(parent)
    , m_calls(std::move(calls))
    , m_provider(std::move(provider))
    , m_prefill(std::move(search))
{
    setObjectName(QStringLiteral("CatalogVoiceField"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("voiceField.search"));
    m_searchField->setPlaceholderText(text("Search voices"));
    m_searchField->setAccessibleName(text("Search voices"));
    m_searchField->setFont(uiFont(12));
    column->addWidget(m_searchField);
    connect(m_searchField, &QLineEdit::textChanged, this, &CatalogVoiceField::setQuery);

    m_filterBar = new QWidget(this);
    m_filterBar->setObjectName(QStringLiteral("voiceField.filters"));
    auto *filters = new QHBoxLayout(m_filterBar);
    filters->setContentsMargins(0, 0, 0, 0);
    filters->setSpacing(6);
    m_language = new QComboBox(m_filterBar);
    m_gender = new QComboBox(m_filterBar);
    m_accent = new QComboBox(m_filterBar);
    m_mine = new QCheckBox(text("My clones"), m_filterBar);
    for (QWidget *control : std::initializer_list<QWidget *>{m_language, m_gender, m_accent, m_mine}) {
        control->setFont(uiFont(11));
        filters->addWidget(control);
    }
    filters->addStretch(1);
    column->addWidget(m_filterBar);
    // Reads the controls into a copy of the filter and hands it to setFilter, which alone decides
    // whether anything changed.
    const auto filterEdited = [this] {
        // rebuildFilters() sets the check box from code, and toggled fires for that too. The combo
        // boxes use activated, which fires only for the person's own choice.
        if (m_updatingFilters)
            return;
        VoiceFilter filter = m_filter;
        const QString language = m_language->currentData().toString();
        // An accent was picked among those of the former language, so it goes with it: English
        // with a British accent, switched to Spanish, asks for Spanish with no accent.
        if (language != filter.language)
            filter.accent.clear();
        else
            filter.accent = m_accent->currentData().toString();
        filter.language = language;
        filter.gender = m_gender->currentData().toString();
        filter.mineOnly = m_mine->isChecked();
        setFilter(filter);
    };
    connect(m_language, &QComboBox::activated, this, filterEdited);
    connect(m_gender, &QComboBox::activated, this, filterEdited);
    connect(m_accent, &QComboBox::activated, this, filterEdited);
    connect(m_mine, &QCheckBox::toggled, this, filterEdited);

    m_list = new QScrollArea(this);
    m_list->setObjectName(QStringLiteral("voiceField.list"));
    scrollWithContent(*m_list);
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFixedHeight(230);
    m_rows = new QWidget(m_list);
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(4, 4, 4, 4);
    rows->setSpacing(2);
    m_list->setWidget(m_rows);
    column->addWidget(m_list);
    // The last row in view asks for the next page.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= m_list->verticalScrollBar()->maximum() && !m_voices.empty())
            rowShown(m_voices.back().id);
    });

    m_failureLabel = new QLabel(this);
    m_failureLabel->setObjectName(QStringLiteral("voiceField.failure"));
    m_failureLabel->setWordWrap(true);
    m_failureLabel->setTextFormat(Qt::PlainText);
    m_failureLabel->setFont(uiFont(10.5));
    m_failureLabel->hide();
    column->addWidget(m_failureLabel);

    rebuildFilters();
    rebuildRows();
    // The search the form brings starts the field's query.
    if (m_prefill && !m_prefill->isEmpty() && m_query.isEmpty())
        m_query = *m_prefill;
    // Shows the query with signals blocked, so the text does not start a load by itself and
    // restart() below makes the only one. A prefilled query goes through the typing pause as well.
    showQuery();
    restart();
}

CatalogVoiceField::~CatalogVoiceField()
{
    // Ends a first-page load. A later page has no token of this source and relies on its guarded
    // pointer instead.
    if (m_task)
        m_task->cancel();
}

// The identity of a request, for example "p|anna|en|female||0" for provider p, query anna,
// English, female, no accent and not only clones. The provider has to stay first, since restart()
// compares the start of the key.
QString CatalogVoiceField::requestKey() const
{
    return QStringList{m_provider, m_query, m_filter.language, m_filter.gender, m_filter.accent,
        m_filter.mineOnly ? QStringLiteral("1") : QStringLiteral("0")}
        .join(u'|');
}

void CatalogVoiceField::setSelection(const QString &voiceID)
{
    if (m_selection == voiceID)
        return;
    // The rows are rebuilt before the signal goes out, so a listener finds the field already
    // showing the new choice. Setting the same voice again sends no signal.
    m_selection = voiceID;
    rebuildRows();
    emit selectionChanged(voiceID);
}

void CatalogVoiceField::setProvider(const QString &provider)
{
    if (m_provider == provider)
        return;
    m_provider = provider;
    // The form's own search was meant for the former provider and is dropped if still unchanged; a
    // query the person typed is carried over.
    if (m_prefill && m_query == *m_prefill)
        m_query.clear();
    showQuery();
    // Set directly rather than through setFilter(), which would start a load of its own before the
    // one below.
    m_filter = {};
    rebuildFilters();
    restart();
}

// Both typing and callers come through here. The comparison above the assignment keeps an
// unchanged text from starting another load.
void CatalogVoiceField::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    showQuery();
    restart();
}

void CatalogVoiceField::showQuery()
{
    // While the person types, the box already holds the query. Setting it again would throw the
    // cursor to the end and clear the undo history.
    if (m_searchField->text() == m_query)
        return;
    const QSignalBlocker quiet(m_searchField);
    m_searchField->setText(m_query);
}

void CatalogVoiceField::setFilter(const VoiceFilter &filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    // Brings the controls in line when the filter was set from code, and drops the accent from its
    // box after a change of language.
    rebuildFilters();
    restart();
}

void CatalogVoiceField::restart()
{
    // Ends the typing pause of the load before, or has its page dropped if it was already asked
    // for. Each load then gets a source of its own, because a cancelled one cannot be used again.
    if (m_task)
        m_task->cancel();
    m_task = std::make_unique<CancellationSource>();
    // Another provider shows nothing of the one before; a new query or filter keeps the list until its page comes.
    if (!m_shownFor.startsWith(m_provider + u'|')) {
        // m_shownFor is the key of the last page shown and empty at first, so the first load comes
        // through here too. The "|" in the test matters: without it, provider "a" would pass for
        // the provider of a key that starts with "ab|".
        m_voices.clear();
        m_nextOffset.reset();
        m_failure.reset();
        m_facets.reset();
        rebuildRows();
        rebuildFilters();
        showFailure();
    }
    // Only a non-empty query waits, so clearing the box or opening the field without a search
    // loads at once.
    auto loading = loadFirstPage(m_task->token(), requestKey(), !m_query.isEmpty());
    Q_UNUSED(loading);
}

QCoro::Task<> CatalogVoiceField::loadFirstPage(CancellationToken token, QString key, bool wait)
{
    QPointer<CatalogVoiceField> self(this);
    if (wait) {
        // Typing restarts the wait: only the last keystroke's query is asked for.
        if (!m_calls.sleeper)
            co_return;
        // Holds the sleeper for the length of the wait, even if the field is destroyed meanwhile.
        std::shared_ptr<Sleeper> sleeper = m_calls.sleeper;
        try {
            co_await sleeper->sleepFor(kTypingPause, token);
        } catch (const CancellationError &) {
            co_return;
        }
    }
    // The pointer comes first, as requestKey() reads members. The key then catches a change made
    // during the pause.
    if (!self || token.isCancelled() || key != requestKey())
        co_return;
    co_await loadPage(true, token);
}

// Loads one page. With reset it starts at offset 0 and replaces the list; otherwise it goes on
// from m_nextOffset and appends. The key is taken before the request and compared afterwards.
QCoro::Task<> CatalogVoiceField::loadPage(bool reset, CancellationToken token)
{
    if (!m_calls.loadVoices || !m_calls.sleeper)
        co_return;
    QPointer<CatalogVoiceField> self(this);
    const bool filtered = m_provider == QLatin1String(kFilteredProvider);
    // Only one provider understands filters; the others get an empty one, whatever m_filter holds.
    const VoiceFilter sent = filtered ? m_filter : VoiceFilter{};
    const qint64 offset = reset ? 0 : m_nextOffset.value_or(0);
    // Filter options are asked for with the first page only, so a later page without them leaves
    // the known ones in place.
    const bool facets = reset && filtered;
    const QString key = requestKey();
    // Also keeps rowShown() from asking for the same page twice.
    m_loading = true;
    rebuildRows();
    std::shared_ptr<Sleeper> sleeper = m_calls.sleeper;
    // The call and the sleeper are copied out of the field, and the request's values are captured
    // by value, so the running request does not depend on the field still being there.
    auto loadVoices = m_calls.loadVoices;
    try {
        auto asking = Deadline::run(kPageSeconds,
            [loadVoices, provider = m_provider, query = m_query, offset, sent, facets] {
                return loadVoices(provider, query, offset, sent, facets);
            },
            *sleeper);
        StoryboardVoicePage page = co_await std::move(asking);
        if (!self)
            co_return;
        // A page for a request that is no longer the field's goes nowhere.
        if (token.isCancelled() || key != requestKey()) {
            m_loading = false;
            rebuildRows();
            co_return;
        }
        if (reset) {
            m_voices = std::move(page.voices);
        } else {
            for (StoryboardVoice &voice : page.voices) {
                // Pages can overlap when the service's list shifts between requests: a and b
                // shown, then a page with b and c, gives a, b, c.
                const bool known = std::any_of(m_voices.begin(), m_voices.end(),
                    [&](const StoryboardVoice &each) { return each.id == voice.id; });
                if (!known)
                    m_voices.push_back(std::move(voice));
            }
        }
        // No next offset means the end of the list, and rowShown() then asks for nothing more.
        m_nextOffset = page.nextOffset;
        if (page.facets)
            m_facets = std::move(page.facets);
        m_shownFor = key;
        m_failure.reset();
        m_loading = false;
    } catch (...) {
        if (!self)
            co_return;
        m_loading = false;
        // A cancelled load was replaced on purpose and shows no error. The voices already listed
        // stay in either case.
        if (!token.isCancelled())
            m_failure = runErrorText(std::current_exception());
    }
    rebuildFilters();
    rebuildRows();
    showFailure();
}

void CatalogVoiceField::rowShown(const QString &voiceID)
{
    if (m_voices.empty() || m_voices.back().id != voiceID || !m_nextOffset || m_loading)
        return;
    // Not the field's loading task: a key change does not cancel it, and its late page is dropped by the key.
    auto loading = loadPage(false, {});
    Q_UNUSED(loading);
}

void CatalogVoiceField::toggleSample(const StoryboardVoice &voice)
{
    if (m_playingID == voice.id) {
        if (m_player)
            m_player->pause();
        m_playingID.reset();
        rebuildRows();
        return;
    }
    if (!voice.previewURL)
        return;
    // Set before playing, because the failure callback goes on only while this is still the
    // playing voice.
    m_playingID = voice.id;
    playAt(voice.id, mediaURLCandidates(*voice.previewURL, m_calls.preferStorageHost), 0);
    rebuildRows();
}

// Tries the addresses one after another. With two, a failure at index 0 leads to 1 and a failure
// there to 2, which is past the end: the voice joins m_noSample and its button is disabled. An
// empty list gets there at once.
void CatalogVoiceField::playAt(QString voiceID, QList<QUrl> addresses, int index)
{
    if (index >= addresses.size()) {
        if (m_playingID == voiceID)
            m_playingID.reset();
        m_noSample.insert(voiceID);
        rebuildRows();
        return;
    }
    // The player is made at the first sample, so a field where nobody listens has none.
    if (!m_player && m_calls.makePlayer)
        m_player = m_calls.makePlayer();
    if (!m_player)
        return;
    QPointer<CatalogVoiceField> self(this);
    const QUrl address = addresses.at(index);
    // The callback may come long after this call, so it owns its copies. It does nothing once the
    // field is gone or another voice was started.
    m_player->play(address, [self, voiceID, addresses, index] {
        if (self && self->m_playingID == voiceID)
            self->playAt(voiceID, addresses, index + 1);
    });
}

void CatalogVoiceField::askToDelete(const StoryboardVoice &voice)
{
    if (m_deleteQuestion)
        return;
    auto *question = new QMessageBox(this);
    question->setObjectName(QStringLiteral("voiceField.deleteQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    const QString title = mcp::fillFormat(text("Delete the voice “%@”?"), {voice.name});
    question->setWindowTitle(title);
    question->setText(title);
    question->setInformativeText(text("Your cloned voice is deleted for good."));
    QPushButton *remove = question->addButton(text("Delete"), QMessageBox::DestructiveRole);
    QPushButton *cancel = question->addButton(text("Cancel"), QMessageBox::RejectRole);
    // Cancel answers both Enter and Escape, so a hasty key press deletes nothing.
    question->setDefaultButton(cancel);
    question->setEscapeButton(cancel);
    m_deleteQuestion = question;
    // Holds its own copy of the voice, since the list may be reloaded while the question is open.
    // Closing it any other way than by Delete changes nothing.
    connect(question, &QDialog::finished, this, [this, question, remove, voice] {
        if (question->clickedButton() == remove) {
            auto deleting = deleteVoice(voice);
            Q_UNUSED(deleting);
        }
    });
    question->open();
}

QCoro::Task<> CatalogVoiceField::deleteVoice(StoryboardVoice voice)
{
    if (!m_calls.deleteVoice)
        co_return;
    QPointer<CatalogVoiceField> self(this);
    try {
        auto deleting = m_calls.deleteVoice(voice.id);
        co_await std::move(deleting);
        if (!self)
            co_return;
        // The row goes only after the service has confirmed, without loading the list again.
        std::erase_if(m_voices, [&](const StoryboardVoice &each) { return each.id == voice.id; });
        // Clears the choice through setSelection(), so listeners learn that the voice is gone.
        if (m_selection == voice.id)
            setSelection(QString());
    } catch (...) {
        if (!self)
            co_return;
        // The voice stays; the reason shows under the list.
        m_failure = runErrorText(std::current_exception());
    }
    rebuildRows();
    showFailure();
}

void CatalogVoiceField::rebuildFilters()
{
    const bool filtered = m_provider == QLatin1String(kFilteredProvider);
    m_filterBar->setVisible(filtered);
    // Keeps filterEdited from reading half-filled boxes into the filter while they are refilled.
    m_updatingFilters = true;
    const auto fill = [](QComboBox *box, const QString &anyText, const std::vector<VoiceFacets::Option> &options,
                          const QString &current, bool flags) {
        box->clear();
        box->addItem(anyText, QString());
        for (const VoiceFacets::Option &option : options) {
            const QString flag = flags ? languageRegionFlag(option.code) : QString();
            box->addItem(flag.isEmpty() ? option.label : flag + u' ' + option.label, option.code);
        }
        // findData gives -1 for a code not among the options, which the next line turns into 0,
        // the "any" entry.
        const int index = box->findData(current);
        box->setCurrentIndex(std::max(0, index));
    };
    const VoiceFacets facets = m_facets.value_or(VoiceFacets{});
    fill(m_language, text("Any language"), facets.languages, m_filter.language, true);
    fill(m_accent, text("Any accent"), facets.accents, m_filter.accent, false);
    m_gender->clear();
    m_gender->addItem(text("Any voice"), QString());
    m_gender->addItem(text("Female"), QStringLiteral("female"));
    m_gender->addItem(text("Male"), QStringLiteral("male"));
    m_gender->setCurrentIndex(std::max(0, m_gender->findData(m_filter.gender)));
    m_mine->setChecked(m_filter.mineOnly);
    m_updatingFilters = false;
}

void CatalogVoiceField::rebuildRows()
{
    auto *rows = static_cast<QVBoxLayout *>(m_rows->layout());
    // Taking an item out of the layout hands it over, so it is deleted here. Its widget goes by
    // deleteLater, because a rebuild often runs inside the click of one of these very buttons.
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const ColorScheme scheme = Appearance::instance().colorScheme();
    for (const StoryboardVoice &voice : m_voices) {
        auto *row = new QWidget(m_rows);
        row->setObjectName(QStringLiteral("voiceField.row.") + voice.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 5, 8, 5);
        line->setSpacing(8);
        const bool selected = voice.id == m_selection;
        if (selected) {
            row->setAutoFillBackground(true);
            QPalette palette = row->palette();
            palette.setColor(QPalette::Window, withOpacity(namedColor(NamedColor::appAccent), 0.08));
            row->setPalette(palette);
        }

        auto *sample = new QToolButton(row);
        sample->setObjectName(QStringLiteral("voiceField.sample"));
        // A voice without a playable sample shows as silent even if it is marked as playing.
        const bool silent = m_noSample.contains(voice.id);
        const bool playing = m_playingID == voice.id;
        const QString symbol = silent ? QStringLiteral("speaker.slash.fill")
            : playing                 ? QStringLiteral("stop.fill")
                                      : QStringLiteral("play.fill");
        sample->setIcon(symbolIcon(symbol, playing ? namedColor(NamedColor::appAccent) : secondaryColor(scheme)));
        sample->setAutoRaise(true);
        sample->setFixedSize(24, 24);
        sample->setEnabled(voice.previewURL && !silent);
        // Named after its voice: a screen reader lists every voice's button side by side.
        const QString sampleName = !voice.previewURL || silent ? text("No sample for %1")
            : playing                                          ? text("Stop preview of %1")
                                                               : text("Play preview of %1");
        sample->setToolTip(sampleName.arg(voice.name));
        sample->setAccessibleName(sample->toolTip());
        // Captures the voice by value, as m_voices can be replaced while the row is still on
        // screen.
        connect(sample, &QToolButton::clicked, this, [this, voice] { toggleSample(voice); });
        line->addWidget(sample);

        auto *choose = new QPushButton(row);
        choose->setObjectName(QStringLiteral("voiceField.choose"));
        choose->setFlat(true);
        QString label = voice.name;
        if (voice.isMine)
            label += QStringLiteral("  ·  ") + text("Yours");
        if (!voice.detail.isEmpty())
            label += u'\n' + voice.detail;
        choose->setText(label);
        choose->setFont(uiFont(12, selected ? QFont::DemiBold : QFont::Normal));
        choose->setStyleSheet(QStringLiteral("text-align: left;"));
        if (selected)
            choose->setIcon(symbolIcon(QStringLiteral("checkmark"), namedColor(NamedColor::appAccent)));
        connect(choose, &QPushButton::clicked, this, [this, id = voice.id] { setSelection(id); });
        line->addWidget(choose, 1);

        // Offered only for the person's own voices, and only where the service can delete them.
        if (voice.isMine && m_calls.supportsDeleteVoice) {
            auto *remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("voiceField.delete"));
            remove->setIcon(symbolIcon(QStringLiteral("trash"), secondaryColor(scheme)));
            remove->setAutoRaise(true);
            setControlName(*remove, text("Delete %1").arg(voice.name));
            connect(remove, &QToolButton::clicked, this, [this, voice] { askToDelete(voice); });
            line->addWidget(remove);
        }
        rows->addWidget(row);
    }
    // With an empty list and a failure neither text appears, as the label under the list gives the
    // reason. While loading, an empty list shows the full text and a filled one just a mark below
    // its rows.
    if (m_voices.empty() && !m_loading && !m_failure) {
        auto *empty = new QLabel(m_filter.mineOnly ? text("You have no cloned voices here yet") : text("No voices found"),
            m_rows);
        empty->setObjectName(QStringLiteral("voiceField.empty"));
        empty->setFont(uiFont(11));
        setForeground(empty, secondaryColor(scheme));
        empty->setContentsMargins(8, 8, 8, 8);
        rows->addWidget(empty);
    } else if (m_loading) {
        auto *busy = new QLabel(m_voices.empty() ? text("Loading voices") : QStringLiteral("…"), m_rows);
        busy->setObjectName(QStringLiteral("voiceField.loading"));
        busy->setAlignment(Qt::AlignCenter);
        busy->setFont(uiFont(11));
        setForeground(busy, secondaryColor(scheme));
        rows->addWidget(busy);
    }
    // Takes up the spare height, so a few rows stay at the top of the list.
    rows->addStretch(1);
}

void CatalogVoiceField::showFailure()
{
    m_failureLabel->setVisible(m_failure.has_value());
    m_failureLabel->setText(m_failure.value_or(QString()));
    setForeground(m_failureLabel, namedColor(NamedColor::appCoral));
}

void CatalogVoiceField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
}

void CatalogVoiceField::hideEvent(QHideEvent *event)
{
    // Leaving the screen stops the sample.
    if (m_player)
        m_player->pause();
    // Forgetting the voice also makes a late failure callback do nothing, and the button shows
    // play again when the field comes back.
    if (m_playingID) {
        m_playingID.reset();
        rebuildRows();
    }
    QWidget::hideEvent(event);
}

} // namespace tessary
