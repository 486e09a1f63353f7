/*
 * Turns an HttpResult into a fixed upper-case text name through a single switch, keeping no state
 * and allocating nothing.
 */
#include <platform/HttpResult.h>

namespace platform {

// The view points at a string literal, which lives as long as the program, so callers may keep it
// without copying.
std::string_view http_result_name(HttpResult result) {
    switch (result) {
        case HttpResult::Success:
            return "SUCCESS";
        case HttpResult::ChunkedBodySizeMismatch:
            return "CHUNKED_BODY_SIZE_MISMATCH";
        case HttpResult::CantConnect:
            return "CANT_CONNECT";
        case HttpResult::CantResolve:
            return "CANT_RESOLVE";
        case HttpResult::ConnectionError:
            return "CONNECTION_ERROR";
        case HttpResult::TlsHandshakeError:
            return "TLS_HANDSHAKE_ERROR";
        case HttpResult::NoResponse:
            return "NO_RESPONSE";
        case HttpResult::BodySizeLimitExceeded:
            return "BODY_SIZE_LIMIT_EXCEEDED";
        case HttpResult::RequestFailed:
            return "REQUEST_FAILED";
        case HttpResult::DownloadFileCantOpen:
            return "DOWNLOAD_FILE_CANT_OPEN";
        case HttpResult::DownloadFileWriteError:
            return "DOWNLOAD_FILE_WRITE_ERROR";
        case HttpResult::RedirectLimitReached:
            return "REDIRECT_LIMIT_REACHED";
        case HttpResult::Timeout:
            return "TIMEOUT";
    }
    // Reached only when the value matches no case above, such as an out-of-range integer cast to
    // HttpResult. The switch has no default label, so compilers that check enum switches can warn
    // when a new enumerator lacks a name.
    return "UNKNOWN";
}

}  // namespace platform
