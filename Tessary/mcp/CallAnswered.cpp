#include "Tessary/mcp/CallAnswered.h"

#include "Tessary/mcp/MCPClientError.h"

namespace tessary {

bool serviceAnswered(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const MCPClientError &error) {
        switch (error.errorCase()) {
        case MCPClientError::Case::transport:
        case MCPClientError::Case::rpc:
        case MCPClientError::Case::unauthorized:
        case MCPClientError::Case::invalidEndpoint:
            return true;
        case MCPClientError::Case::connectionLost:
        case MCPClientError::Case::invalidResponse:
        case MCPClientError::Case::missingResult:
            return false;
        }
    } catch (...) {
    }
    return false;
}

} // namespace tessary
