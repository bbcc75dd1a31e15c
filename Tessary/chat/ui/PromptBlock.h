#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QFrame>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMenu;

namespace tessary {

class AppModel;
class Sleeper;
class TessaryButton;

// What the blocks of an answer need from the program. Everything may be left empty: a block then offers less (no
// price, no menu entries) but never fails.
struct PromptBlockServices {
    // The expected credits of a standard generation of the kind; none when unknown. May throw.
    std::function<QCoro::Task<std::optional<double>>(CreationKind kind)> previewPrice;
    // Takes the prompt to the Create screen of the kind; nothing is started or paid.
    std::function<void(const QString &prompt, CreationKind kind)> handOver;
    // The kinds the Create screen offers, in order.
    std::function<std::vector<CreationKind>()> enabledKinds;
    // The title of the Create destination of a kind.
    std::function<QString(CreationKind kind)> kindTitle;
    // A text of the configuration's tables (then the application's) in the interface language.
    std::function<QString(const QString &key)> localized;
    // The interface language, as a locale name, for the grouping of the price.
    std::function<QString()> language;
    // Opens a link of an answer (only http, https and mailto ever reach it).
    std::function<void(const QUrl &url)> openLink;
    // Times the price lookup.
    std::shared_ptr<Sleeper> sleeper;
};

// The services of the program's model: prices and hand-overs through the generation runs, the kinds and texts of
// its configuration, links opened by the desktop.
[[nodiscard]] PromptBlockServices promptBlockServices(AppModel &model);

// "Create in Vemaris · 12.5 cr": the price as formatCredits writes it in `language`, put into `format` ("%@"). None for a price that is not a finite number of at least zero: such a price is
// never shown, least of all as free.
[[nodiscard]] std::optional<QString> pricedTitle(double price, const QString &format, const QString &language);

// A prompt the model wrote (a fenced code block, or a quote that is wholly bold): the text in monospace, Copy, and a
// button that takes it to the Create screen of its kind, titled with what a standard generation of that kind costs
// once the price is known (asked once per kind, given up after 10 s). A prompt whose tag names no kind offers the
// configured kinds in a menu instead. Nothing is spent here. Texts through retranslate().
class PromptBlock final : public QFrame {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPriceTimeout{10000};

    PromptBlock(QString prompt, std::optional<CreationKind> kind, PromptBlockServices services, QWidget *parent = nullptr);
    ~PromptBlock() override;

    // A longer answer may change the prompt at the same place: the copied state stays, the price is asked again
    // only when the kind changes.
    void setPrompt(const QString &prompt, std::optional<CreationKind> kind);

    [[nodiscard]] const QString &prompt() const { return m_prompt; }
    [[nodiscard]] std::optional<CreationKind> kind() const { return m_kind; }
    [[nodiscard]] bool copied() const { return m_copied; }
    [[nodiscard]] std::optional<double> price() const { return m_price; }
    [[nodiscard]] TessaryButton *copyButton() const { return m_copy; }
    // The create button: it hands over directly for a known kind, or opens the menu of kinds.
    [[nodiscard]] TessaryButton *createButton() const { return m_create; }
    [[nodiscard]] QMenu *kindMenu() const { return m_menu; }

    void copyPrompt();
    void create(CreationKind kind);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void loadPrice();
    void rebuildMenu();
    void retranslate();
    void applyColors();

    QString m_prompt;
    std::optional<CreationKind> m_kind;
    PromptBlockServices m_services;
    bool m_copied = false;
    std::optional<double> m_price;
    QLabel *m_text = nullptr;
    TessaryButton *m_copy = nullptr;
    TessaryButton *m_create = nullptr;
    QMenu *m_menu = nullptr;
    TaskSlot m_priceTask;
};

} // namespace tessary
