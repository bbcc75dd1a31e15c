#include "Tessary/mcp/CallAnswered.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"

namespace tessary {

bool serviceAnswered(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const MCPClientError &error) {
        // A storyboard answer that came but could not be read is no answer either, though it is said in words.
        if (error == unreadableStoryboardResponse())
            return false;
        switch (error.errorCase()) {
        case MCPClientError::Case::transport:
            // A server failing on its side (a gateway that lost the reply, a service that broke mid-way) may have
            // done the work: that is no answer. Every other status, and the program's own refusals (status 0, the
            // words of an error result), is one.
            return error.statusCode() < 500;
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
