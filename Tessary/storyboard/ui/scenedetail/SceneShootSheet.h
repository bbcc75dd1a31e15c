#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace tessary {

class AppModel;
class SavedWork;
class SentTextCount;
class TessaryButton;

// A paid reshoot of one scene's clip: "force" shoots it as it stands, past the checks that stopped it; "edit"
// remakes it from the current clip as a new take by an instruction. The price is asked first (force: at once; edit:
// once there is an instruction, and again after any change of it), shown on the confirming button, and the start
// sends exactly that quote's operation id and cost, through the program's paid road. A start refused for sure drops
// the quote; a start whose answer was lost keeps it: the confirming button checks again (the same operation id and
// cost) and only "Make another" prices a new, charged shot. Main thread.
class SceneShootModel final : public QObject {
    Q_OBJECT

public:
    enum class Mode { force, edit };

    struct Quote {
        double cost = 0;
        QString operationID;
    };

    // What it calls (the storyboard rendering's by default, fakes in tests); both throw their failures.
    struct Services {
        std::function<QCoro::Task<std::pair<double, QString>>(StoryboardScene scene, JSONValue::Object extras)> quote;
        // The start's own call for the scene and the extras (the paid members are the paid road's); throws when
        // there is no film to shoot for.
        std::function<PaidCallRequest(StoryboardScene scene, JSONValue::Object extras)> request;
        // Sends a confirmed start exactly as its receipt holds it.
        std::function<QCoro::Task<>(QString toolName, JSONValue::Object arguments)> send;
        // Keeps the receipts of confirmed shots across a quit; none: they live in the model only.
        QPointer<SavedWork> savedWork;
        // The film the scene belongs to (the open one): a shot is held for its own film's scene only, as films
        // may share scene uids.
        QString filmID;

        [[nodiscard]] static Services of(AppModel &model);
    };

    // "<film>|<scene uid>|force" or "...|edit": the key a shot's receipt is kept under (with the account it names).
    [[nodiscard]] static QString receiptKey(const QString &filmID, const QString &sceneUID, Mode mode);

    // A shot of this film's scene and mode whose answer was lost before comes back lost.
    SceneShootModel(StoryboardScene scene, Mode mode, Services services, QObject *parent = nullptr);
    ~SceneShootModel() override;

    [[nodiscard]] const StoryboardScene &scene() const { return m_scene; }
    [[nodiscard]] Mode mode() const { return m_mode; }
    [[nodiscard]] const QString &instruction() const { return m_instruction; }
    // A change drops the quote (a price asked meanwhile is for the words before and is dropped too).
    void setInstruction(const QString &text);

    // {force: true}, or {edit: true, instruction: the instruction trimmed}.
    [[nodiscard]] JSONValue::Object extraArguments() const;
    // Force: always; edit: with an instruction of more than blanks, within the program's limit of a prompt
    // (kMaxPromptLength); never while a price is asked.
    [[nodiscard]] bool canCheckPrice() const;

    [[nodiscard]] const std::optional<Quote> &quote() const { return m_quote; }
    [[nodiscard]] bool quoting() const { return m_quoting; }
    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }

    // The sheet came into sight: force mode asks the price.
    void appear();
    QCoro::Task<> checkPrice();
    // Starts the quoted shot, or checks again on a lost one; closes on success, drops the quote on a refusal.
    QCoro::Task<> shoot();
    // A shot whose answer was lost is held (the failure says so).
    [[nodiscard]] bool lost() const;
    // Lets the lost shot go and asks a new price: the next shot is charged again.
    void makeAnother();

signals:
    void changed();
    void closeRequested();

private:
    StoryboardScene m_scene;
    Mode m_mode;
    Services m_services;
    QString m_instruction;
    std::optional<Quote> m_quote;
    bool m_quoting = false;
    bool m_running = false;
    std::optional<QString> m_failure;
    std::unique_ptr<PaidCall> m_paid;
    // Counts the changes of the instruction: a price is kept only for the words it was asked for.
    quint64 m_revision = 0;
};

// The shoot sheet (480 wide): the title ("Shoot scene N anyway?" / "Edit the clip of scene N"), what it does, the
// instruction (edit), the failure, "Cancel" and "Check the price" or the confirming button with the price
// ("Shoot anyway · 12.5 cr"); after a lost answer "Make another · charged again" and "Check again" on a row of their
// own under the failure, each as tall as its text asks. Every text wraps rather than being cut. It takes its model.
class SceneShootSheet final : public QWidget {
    Q_OBJECT

public:
    explicit SceneShootSheet(SceneShootModel *model, QWidget *parent = nullptr);

    [[nodiscard]] SceneShootModel &model() const { return *m_model; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QPlainTextEdit *instructionEditor() const { return m_instruction; }
    [[nodiscard]] SentTextCount *instructionCount() const { return m_instructionCount; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] TessaryButton *priceButton() const { return m_price; }
    [[nodiscard]] TessaryButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] TessaryButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();

    SceneShootModel *m_model;
    QLabel *m_title;
    QPlainTextEdit *m_instruction = nullptr;
    // The instruction's count near its limit and the sentence over it.
    SentTextCount *m_instructionCount = nullptr;
    QLabel *m_failure;
    TessaryButton *m_cancel;
    TessaryButton *m_price;
    TessaryButton *m_confirm;
    bool m_appeared = false;
};

// The "%@ · %@ cr" label of the confirming button: "Shoot anyway" or "Edit clip" and the credits the start sends as
// its expected cost, as paidPriceText writes them in the interface language.
[[nodiscard]] QString sceneShootConfirmLabel(SceneShootModel::Mode mode, double cost, const QString &language);

[[nodiscard]] QWidget *makeSceneShootSheet(AppModel &model, const StoryboardScene &scene, SceneShootModel::Mode mode,
    QWidget *parent = nullptr);

} // namespace tessary
