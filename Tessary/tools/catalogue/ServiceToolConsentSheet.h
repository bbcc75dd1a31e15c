#pragma once

#include "Tessary/storychat/ServiceTools.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace tessary {

class AllowEverythingButton;
class Defaults;
class TessaryButton;

// The whole arguments of a call, indented for reading; the text as it is when it is not JSON.
[[nodiscard]] QString readableArguments(const QString &json);

// The question whether the chat model may run a tool of a connected service, for the question waiting in `tools`:
// the title names the service and the tool, a line says where it runs, and the call's whole arguments sit in a
// scrollable box (none for empty arguments). "Don't allow" (Escape), "Allow once" (Return, the primary button) and
// "Allow everything…", which asks once more, then stores the mode in `defaults` and allows this call. Each answers
// `tools`.
class ServiceToolConsentSheet final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 520;

    ServiceToolConsentSheet(ServiceTools *tools, std::shared_ptr<Defaults> defaults, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    // Hidden while the call has no arguments.
    [[nodiscard]] QPlainTextEdit *argumentsBox() const { return m_arguments; }
    [[nodiscard]] TessaryButton *denyButton() const { return m_deny; }
    [[nodiscard]] TessaryButton *onceButton() const { return m_once; }
    [[nodiscard]] AllowEverythingButton *everythingButton() const { return m_everything; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void applyColors();
    void answer(bool allowed);

    QPointer<ServiceTools> m_tools;
    std::shared_ptr<Defaults> m_defaults;
    QLabel *m_title;
    QLabel *m_detail;
    QPlainTextEdit *m_arguments;
    QUuid m_shownID;
    TessaryButton *m_deny;
    TessaryButton *m_once;
    AllowEverythingButton *m_everything;
};

} // namespace tessary
