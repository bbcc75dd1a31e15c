#pragma once

// A real MCP server of another implementation than the program's own stand-in, started for one test: the protocol's
// reference server (server-everything), a small server on tmcp or one on fastmcp with zod
// (qaservice/src/realservers/). Each listens on 127.0.0.1 on a free port and ends with this object (or with the test
// process, when it dies).

#include <QJsonArray>
#include <QString>
#include <QUrl>

#include <memory>

class QProcess;

namespace tessary::test {

class RealMCPServer
{
public:
    enum class Kind { everything, tmcp, fastmcp };

    // Starts the server and waits until it listens; throws QAServiceError when it cannot start.
    explicit RealMCPServer(Kind kind);
    ~RealMCPServer();
    RealMCPServer(const RealMCPServer &) = delete;
    RealMCPServer &operator=(const RealMCPServer &) = delete;

    // http://127.0.0.1:<port>/mcp
    [[nodiscard]] QUrl endpoint() const { return m_endpoint; }
    // The tmcp server only: every JSON-RPC message it was sent, in order.
    [[nodiscard]] QJsonArray received() const;

private:
    std::unique_ptr<QProcess> m_process;
    QUrl m_endpoint;
};

} // namespace tessary::test
