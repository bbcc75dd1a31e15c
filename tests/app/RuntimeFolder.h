#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace tessary::test {

// The desktop's private runtime folder for the time of a test (the hand-off socket lives only in one).
class RuntimeFolder {
public:
    explicit RuntimeFolder(bool present = true)
        : m_previous(qgetenv("XDG_RUNTIME_DIR"))
        , m_hadPrevious(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
        if (present)
            qputenv("XDG_RUNTIME_DIR", m_folder.path().toLocal8Bit());
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    ~RuntimeFolder()
    {
        if (m_hadPrevious)
            qputenv("XDG_RUNTIME_DIR", m_previous);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    RuntimeFolder(const RuntimeFolder &) = delete;
    RuntimeFolder &operator=(const RuntimeFolder &) = delete;

    [[nodiscard]] QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder; // made 0700
    QByteArray m_previous;
    bool m_hadPrevious;
};

} // namespace tessary::test
