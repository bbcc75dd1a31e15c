// The chat model's six browser tools on a ChatBrowser: opening a page in the model's own tab, reading and picturing
// it, reading and picturing the page the person has open (with the person's consent), and the tab list.
#include "Tessary/browser/ChatBrowser.h"

#include "Tessary/browser/ModelBrowserTools.h"
#include "Tessary/browser/OffscreenTabPicture.h"
#include "Tessary/browser/PrivateNetwork.h"
#include "Tessary/browser/SiteKey.h"
#include "Tessary/media/JpegData.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QHostAddress>

#include <algorithm>
#include <chrono>

namespace tessary {

namespace {

using namespace std::chrono_literals;

// The load waits add up to a limit: 300 ms first, then at most 100 looks 200 ms apart, so
// waitForLoad gives up after about 20.3 seconds of sleeping.
constexpr auto kFirstLoadWait = 300ms;
constexpr auto kLoadPoll = 200ms;
constexpr int kLoadLooks = 100;

const QString kStoppedText = QStringLiteral("The person stopped the model's browsing.");
const QString kAnswerEndedText = QStringLiteral("The chat's answer ended before this call was done.");

// A lower-cased host, so one site isn't told apart by its capitals. An address without a host,
// such as about:blank, is given whole instead of as an empty text.
QString hostOrAddress(const QUrl &url)
{
    const QString host = url.host();
    return host.isEmpty() ? url.toString(QUrl::FullyEncoded) : host.toLower();
}

} // namespace

// With the mode off the model is offered no tools at all; runTool still refuses a call that
// arrives anyway.
std::vector<JSONValue> ChatBrowser::toolDefinitions() const
{
    if (mode() == ModelBrowserMode::off)
        return {};
    return modelBrowserToolDefinitions();
}

Sleeper &ChatBrowser::sleeper() const
{
    return m_sleeper ? *m_sleeper : systemSleeper();
}

// Runs a call and keeps its outcome under its id for later repeats. A call with an empty id can't
// be recognised again, so it runs every time and leaves no entry in the call maps.
QCoro::Task<LocalToolResult> ChatBrowser::runToolCall(QString callID, QString name, JSONValue::Object arguments)
{
    // A call id is answered once: a repeat gets the first call's result.
    if (!callID.isEmpty()) {
        if (const auto found = m_calls.find(callID); found != m_calls.end()) {
            // Copied out of the map before waiting, because the map can change while this
            // coroutine is suspended. Copies of a Completion must share one result for this to
            // work.
            const Completion<LocalToolResult> first = found->second;
            co_return co_await first.wait();
        }
    }
    Completion<LocalToolResult> answer;
    if (!callID.isEmpty()) {
        // Entered before the tool runs: a repeat that comes while the first call is still waiting,
        // say for the person's consent, then joins that wait instead of running the tool twice.
        m_calls.emplace(callID, answer);
        m_answeredCallIDs.insert(callID);
    }
    const QPointer<ChatBrowser> self(this);
    const LocalToolResult result = co_await runTool(callID, std::move(name), std::move(arguments));
    // Completed before the look at self, so repeats waiting on this call get their result even if
    // the browser was destroyed meanwhile. The members below may be touched only while it lives.
    answer.complete(result);
    if (self && !callID.isEmpty()) {
        m_doneCalls.insert(callID);
        if (result.isError)
            m_failedCalls[callID] = result.text;
        Q_EMIT modelStateChanged();
    }
    co_return result;
}

// Picks the tool by name. The arguments are taken by value because the coroutine goes on using
// them after its caller's own objects may be gone.
QCoro::Task<LocalToolResult> ChatBrowser::runTool(QString callID, QString name, JSONValue::Object arguments)
{
    if (mode() == ModelBrowserMode::off)
        co_return LocalToolResult::failure(
            QStringLiteral("The person has turned off the chat model's browser in Settings."));
    if (m_modelStopped)
        co_return LocalToolResult::failure(kStoppedText);
    const QPointer<ChatBrowser> self(this);
    // The count as the call starts. Should it read 4 here and 5 after a wait, the answer this call
    // belongs to has ended, and callHalt says so.
    const quint64 answersEnded = m_answersEnded;
    // The refusals above return before this, so they never show the model as busy. From here on
    // the branches set result and don't return, so that all of them reach the reset at the end.
    setModelBusy(true);
    LocalToolResult result;
    if (name == QLatin1String(kBrowserOpenTool)) {
        result = co_await openForModel(std::move(arguments), answersEnded);
    } else if (name == QLatin1String(kBrowserReadTool) || name == QLatin1String(kBrowserScreenshotTool)) {
        const QPointer<BrowserTab> own = modelTab();
        if (!own || own->url().isEmpty())
            result = LocalToolResult::failure(QStringLiteral(
                "The model's own tab is empty. Open a page with local_browser_open, or to see the page the person "
                "has open use local_browser_read_current."));
        else if (name == QLatin1String(kBrowserReadTool))
            result = co_await readPageText(own);
        else
            result = co_await pictureOfTab(own);
    } else if (name == QLatin1String(kBrowserTabsTool)) {
        result = LocalToolResult::success(tabList());
    } else if (name == QLatin1String(kBrowserReadCurrentTool) || name == QLatin1String(kBrowserScreenshotCurrentTool)) {
        result = co_await useCurrentTab(
            callID, std::move(arguments), name == QLatin1String(kBrowserScreenshotCurrentTool), answersEnded);
    } else {
        result = LocalToolResult::failure(QStringLiteral("This app has no tool named ") + name + u'.');
    }
    if (self)
        setModelBusy(false);
    co_return result;
}

// Tells whether a call must end early, and with which text; nullopt means go on. It is asked again
// after a wait, since both states can change while a call is suspended. The person's stop is named
// first when both hold.
std::optional<QString> ChatBrowser::callHalt(quint64 answersEnded) const
{
    if (m_modelStopped)
        return kStoppedText;
    if (answersEnded != m_answersEnded)
        return kAnswerEndedText;
    return std::nullopt;
}

// The order matters: the address is parsed, then checked, then the person is asked, and only then
// is a tab made and loaded. A refusal at one step leaves the later ones undone.
QCoro::Task<LocalToolResult> ChatBrowser::openForModel(JSONValue::Object arguments, quint64 answersEnded)
{
    const QString notAddress = QString::fromLatin1(kModelNotWebAddressRefusal);
    const std::optional<QString> text = browserToolArgumentText(arguments, QStringLiteral("url"));
    if (!text)
        co_return LocalToolResult::failure(notAddress);
    // Spaces and tabs at both ends go; line breaks stay (and make no address).
    const QUrl url(trimmedOfBlanks(*text).toString(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        co_return LocalToolResult::failure(notAddress);
    const QString host = url.host().toLower();
    const QPointer<ChatBrowser> self(this);
    // Its text first, then the addresses its name stands for.
    if (const std::optional<QString> refusal = co_await modelAddressCheck(url))
        co_return LocalToolResult::failure(*refusal);
    // Stopped during the lookup: no question is put.
    if (!self)
        co_return LocalToolResult::failure(kStoppedText);
    if (const std::optional<QString> halt = callHalt(answersEnded))
        co_return LocalToolResult::failure(*halt);
    // The wait can last as long as the person takes to answer, so the browser and the halt are
    // looked at again before the answer counts. A stopped call thus reports the stop, not a
    // refusal.
    const bool allowed = co_await m_access->mayOpen(host);
    if (!self)
        co_return LocalToolResult::failure(kStoppedText);
    if (const std::optional<QString> halt = callHalt(answersEnded))
        co_return LocalToolResult::failure(*halt);
    if (!allowed)
        co_return LocalToolResult::failure(QStringLiteral("The person did not allow opening ") + host + u'.');
    const QPointer<BrowserTab> tab = ensureModelTab();
    if (!tab)
        co_return LocalToolResult::failure(QStringLiteral("The page did not load."));
    // The person sees what the model opens.
    setOpen(true);
    select(tab->id());
    // Clears what an earlier load left on the tab, so that an error found after the wait belongs
    // to this load.
    tab->setLoadError(std::nullopt);
    tab->setApprovalReloads(0);
    // Must be read before load(): the tab may not report loading at once, and only a changed count
    // tells waitForLoad that this load has begun.
    const quint64 changesBefore = tab->pageChanges();
    tab->load(url);
    co_await waitForLoad(tab, changesBefore);
    if (!self)
        co_return LocalToolResult::failure(kStoppedText);
    // waitForLoad returns without saying why it ended, so the reasons are sorted out here:
    // stopped, answer ended, tab closed, load failed, or no address.
    if (const std::optional<QString> halt = callHalt(answersEnded))
        co_return LocalToolResult::failure(*halt);
    if (!tab)
        co_return LocalToolResult::failure(QStringLiteral("The page did not load."));
    if (const std::optional<QString> &error = tab->loadError())
        co_return LocalToolResult::failure(QStringLiteral("Couldn't open ") + host + QStringLiteral(": ") + *error);
    if (tab->url().isEmpty())
        co_return LocalToolResult::failure(QStringLiteral("The page did not load."));
    // The address is the tab's present one, which after a redirect differs from the one asked for.
    co_return LocalToolResult::success(QStringLiteral("Opened ") + tab->url().toString(QUrl::FullyEncoded)
        + QStringLiteral("\nTitle: ") + tab->title());
}

QCoro::Task<LocalToolResult> ChatBrowser::useCurrentTab(QString callID, JSONValue::Object arguments, bool picture,
    quint64 answersEnded)
{
    const std::optional<QString> idText = browserToolArgumentText(arguments, QStringLiteral("tab_id"));
    const QPointer<BrowserTab> found = tab(idText);
    if (!found || found->url().isEmpty()) {
        // The tab list goes with the failure, so the model can pick an existing id for its next
        // call.
        const QString missing = idText ? QStringLiteral("There is no tab ") + *idText + QStringLiteral(" with a page in it.")
                                       : QStringLiteral("The selected tab is empty; no page is open in it.");
        co_return LocalToolResult::failure(missing + u'\n' + tabList());
    }
    // The consent below is about the person's pages; the model's own tab needs none and goes
    // straight to the reading.
    if (found->forModel())
        co_return co_await useTab(found, picture);
    const QString host = hostOrAddress(found->url());
    // The page's host by its text and by the addresses it stands for: this computer and its network stay closed
    // in every mode, allowing everything included.
    const QPointer<ChatBrowser> self(this);
    // Held as a shared pointer so that the policy and its resolver outlive the lookup, even if the
    // browser doesn't.
    const std::shared_ptr<const PrivateNetworkPolicy> policy = networkPolicy();
    const QString pageHost = found->url().host();
    // No host, or one of dots only, names nothing a lookup could judge.
    if (policy->isPrivate(found->url()) || QString(pageHost).remove(u'.').isEmpty())
        co_return LocalToolResult::failure(QString::fromLatin1(kModelPrivatePageRefusal));
    // A name is judged by what it resolves to as well (an address is judged by its text alone). A name whose
    // lookup fails proves nothing, so the page stays closed: nothing is asked or remembered, and the next call looks
    // it up again.
    if (QHostAddress literal; !literal.setAddress(pageHost)) {
        const ResolvedHost resolved = co_await resolveHost(policy->resolver(), pageHost);
        if (resolved == ResolvedHost::privateAddress)
            co_return LocalToolResult::failure(QString::fromLatin1(kModelPrivatePageRefusal));
        if (resolved == ResolvedHost::unchecked)
            co_return LocalToolResult::failure(QString::fromLatin1(kModelUncheckedPageRefusal));
    }
    if (!self)
        co_return LocalToolResult::failure(kStoppedText);
    if (const std::optional<QString> halt = callHalt(answersEnded))
        co_return LocalToolResult::failure(*halt);
    // Comes after the address check, so a private page gets the same refusal in this mode, and
    // before the question, so the person isn't asked for something the mode rules out.
    if (mode() == ModelBrowserMode::ownTabOnly)
        co_return LocalToolResult::failure(
            QStringLiteral("The person lets the model use only its own tab; it may not read their page."));
    const PageAccess access = co_await m_access->mayReadPersonsPage(host, picture);
    if (!self)
        co_return LocalToolResult::failure(kStoppedText);
    if (const std::optional<QString> halt = callHalt(answersEnded))
        co_return LocalToolResult::failure(*halt);
    if (!access.allowed)
        co_return LocalToolResult::failure(QStringLiteral("The person did not let the model read their page."));
    if (access.silent && !callID.isEmpty())
        m_silentReads[callID] = siteKey(host);
    // The tab may have been closed during the lookup or while the person was deciding; the
    // QPointer is then null.
    if (!found)
        co_return LocalToolResult::failure(QStringLiteral("The selected tab is empty; no page is open in it."));
    co_return co_await useTab(found, picture);
}

QCoro::Task<LocalToolResult> ChatBrowser::useTab(QPointer<BrowserTab> tab, bool picture)
{
    if (picture)
        co_return co_await pictureOfTab(tab);
    co_return co_await readPageText(tab);
}

QString ChatBrowser::tabList() const
{
    return tabListText(m_tabs, m_selectedID);
}

// Finds a tab by its short id or its full id without braces. The wanted text is lower-cased first,
// so capitals don't matter. No text or an empty one means the selected tab; an unknown id gives
// nullptr.
BrowserTab *ChatBrowser::tab(const std::optional<QString> &idText) const
{
    const QString wanted = idText ? idText->toLower() : QString();
    if (wanted.isEmpty())
        return selectedTab();
    for (BrowserTab *each : m_tabs) {
        if (shortTabID(each->id()) == wanted || each->id().toString(QUuid::WithoutBraces).toLower() == wanted)
            return each;
    }
    return nullptr;
}

// Waits until the tab has stopped loading, and also returns when the tab or browser goes, the call
// is halted or the looks run out. Callers must therefore check the state themselves afterwards.
QCoro::Task<> ChatBrowser::waitForLoad(QPointer<BrowserTab> tab, std::optional<quint64> changesBefore)
{
    const QPointer<ChatBrowser> self(this);
    const quint64 answersEnded = m_answersEnded;
    Sleeper &waits = sleeper();
    co_await waits.sleepFor(kFirstLoadWait);
    for (int look = 0; look < kLoadLooks; ++look) {
        if (!self || !tab || callHalt(answersEnded))
            co_return;
        // With a count of 7 before the load, a look that still finds 7 goes on waiting even if the
        // tab isn't loading; at 8 the wait ends once loading stops. Without a count, an idle tab
        // ends it at the first look.
        const bool begun = !changesBefore || tab->pageChanges() != *changesBefore;
        if (begun && !tab->isLoading())
            co_return;
        co_await waits.sleepFor(kLoadPoll);
    }
}

QCoro::Task<LocalToolResult> ChatBrowser::readPageText(QPointer<BrowserTab> tab)
{
    co_await waitForLoad(tab);
    if (!tab)
        co_return LocalToolResult::failure(QStringLiteral("The page could not be read: the tab was closed."));
    // No text back means the script had no page to run in, which is a failure; an empty text is a
    // page without words and succeeds.
    const std::optional<QString> text = co_await tab->runIsolatedScript(QString::fromLatin1(kPageTextScript));
    if (!text)
        co_return LocalToolResult::failure(QStringLiteral("The page could not be read: the page is not available."));
    // Cut by graphemes, so the limit never splits a character made of several code units, such as
    // an emoji.
    co_return LocalToolResult::success(graphemePrefix(*text, kMostPageTextCharacters));
}

QCoro::Task<LocalToolResult> ChatBrowser::pictureOfTab(QPointer<BrowserTab> tab)
{
    co_await waitForLoad(tab);
    if (!tab)
        co_return LocalToolResult::failure(QStringLiteral("The picture could not be made: the tab was closed."));
    // A null image here leads to the fallbacks: the m_hiddenSnapshot function if set, else an
    // off-screen painting 800 high. Its width is kept within 320 to 1600, so a panel width of 250
    // gives 320 and 2000 gives 1600.
    QImage picture = tab->snapshot();
    // A tab off screen is painted in a host of its own, the panel's width.
    if (picture.isNull() && m_hiddenSnapshot)
        picture = m_hiddenSnapshot(*tab);
    else if (picture.isNull())
        picture = co_await offscreenTabPicture(tab, QSize(int(std::clamp(m_panelWidth, 320.0, 1600.0)), 800));
    // Painting off screen suspends too, so the tab may have closed since the last check, and its
    // address is read below.
    if (!tab)
        co_return LocalToolResult::failure(QStringLiteral("The picture could not be made: the tab was closed."));
    const std::optional<QByteArray> jpeg = jpegData(picture, kMostPagePictureBytes);
    if (!jpeg)
        co_return LocalToolResult::failure(QStringLiteral("The picture could not be made."));
    LocalToolResult result = LocalToolResult::success(QStringLiteral("Screenshot of ")
        + (tab->url().isEmpty() ? QString() : tab->url().toString(QUrl::FullyEncoded)));
    result.image = LocalToolResult::Picture{QString::fromLatin1(jpeg->toBase64()), QStringLiteral("image/jpeg")};
    co_return result;
}

} // namespace tessary
