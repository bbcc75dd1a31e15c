#pragma once

#include <exception>

namespace tessary {

// Whether the failure of a call is an answer of the service (a refusal it sent, an HTTP error status below 500, a
// JSON-RPC error, a sign-in asked for); anything else (a server failing on its side, a dropped connection, a stream
// that ended before its result, an answer that could not be read, a timeout, a client closed under the call) may have
// left the work started without its answer having been read.
[[nodiscard]] bool serviceAnswered(const std::exception_ptr &failure);

} // namespace tessary
