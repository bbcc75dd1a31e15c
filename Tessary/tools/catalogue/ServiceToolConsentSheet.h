#pragma once

#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/ui/ConsentQuestionSheet.h"

#include <QPointer>

class QPlainTextEdit;

namespace tessary {

class Defaults;

// The whole arguments of a call, indented for reading in the order they are written; the text as it is when it
// is not JSON.
[[nodiscard]] QString readableArguments(const QString &json);

// The question whether the chat model may run a tool of a connected service, for the question waiting in `tools`:
// the title names the service and the tool, a line says where it runs, and the call's whole arguments sit in a
// scrollable box (none for empty arguments). "Don't allow" (Escape), "Allow once" (Return, the primary button) and
// "Allow everything…", which asks once more, then stores the mode in `defaults` and allows this call. Each answers
// `tools`.
class ServiceToolConsentSheet final : public ConsentQuestionSheet {
    Q_OBJECT

public:
    static constexpr int kWidth = 520;

    ServiceToolConsentSheet(ServiceTools *tools, std::shared_ptr<Defaults> defaults, QWidget *parent = nullptr);

    // Hidden while the call has no arguments.
    [[nodiscard]] QPlainTextEdit *argumentsBox() const { return m_arguments; }

protected:
    void retranslate() override;
    void applyColors() override;

private:
    void answer(bool allowed);

    QPointer<ServiceTools> m_tools;
    std::shared_ptr<Defaults> m_defaults;
    QPlainTextEdit *m_arguments;
    QUuid m_shownID;
};

} // namespace tessary
