#pragma once

#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/async/Completion.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

namespace tessary::test {

// A file chooser that answers from a script and keeps every request. Each folder, open or save panel takes the next
// of `answers` (nothing: cancelled) and, once they run out, `standing`; a panel for several files takes the next of
// `fileListAnswers`, then `standingFileList`. While `holding`, panels stay open until release() (the answer is taken
// then). Nothing is checked against the request: a test answers what it means to test.
class ScriptedFileChooser final : public FileChooser {
public:
    enum class Panel { folder, openFile, openFiles, save };

    QCoro::Task<std::optional<QString>> chooseFolder(FileChooserRequest request) override
    {
        record(Panel::folder, std::move(request));
        co_await held();
        // A copy held in a local: GCC 12 moves from a member named in co_return.
        std::optional<QString> answer = next();
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> openFile(FileChooserRequest request) override
    {
        record(Panel::openFile, std::move(request));
        co_await held();
        std::optional<QString> answer = next();
        co_return answer;
    }
    QCoro::Task<std::optional<QStringList>> openFiles(FileChooserRequest request) override
    {
        record(Panel::openFiles, std::move(request));
        co_await held();
        std::optional<QStringList> answer = standingFileList;
        if (!fileListAnswers.empty()) {
            answer = fileListAnswers.front();
            fileListAnswers.pop_front();
        }
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> saveFile(FileChooserRequest request) override
    {
        record(Panel::save, std::move(request));
        co_await held();
        std::optional<QString> answer = next();
        co_return answer;
    }

    // How many panels of a kind were asked for.
    [[nodiscard]] qsizetype count(Panel kind) const { return panels.count(kind); }

    // Answers every panel held open so far.
    void release()
    {
        Completion<> released = m_released;
        m_released = Completion<>();
        released.complete();
    }

    std::deque<std::optional<QString>> answers;
    std::optional<QString> standing;
    std::deque<std::optional<QStringList>> fileListAnswers;
    std::optional<QStringList> standingFileList;
    bool holding = false;

    // Every request in the order asked, and the kind of panel of each.
    QList<FileChooserRequest> requests;
    QList<Panel> panels;

private:
    QCoro::Task<> held()
    {
        if (!holding)
            co_return;
        const Completion<> released = m_released;
        co_await released;
    }
    void record(Panel kind, FileChooserRequest request)
    {
        panels.append(kind);
        requests.append(std::move(request));
    }
    std::optional<QString> next()
    {
        if (answers.empty())
            return standing;
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    Completion<> m_released;
};

} // namespace tessary::test
