#pragma once

#include <string_view>

namespace platform {

// How an HTTP request ended. Any answer from the server, whatever its status, is Success; the other
// kinds say why no answer arrived. DownloadFileCantOpen and DownloadFileWriteError belong to
// downloads into files, which no client here performs yet.
enum class HttpResult {
    Success,
    ChunkedBodySizeMismatch,
    CantConnect,
    CantResolve,
    ConnectionError,
    TlsHandshakeError,
    NoResponse,
    BodySizeLimitExceeded,
    RequestFailed,
    DownloadFileCantOpen,
    DownloadFileWriteError,
    RedirectLimitReached,
    Timeout,
};

std::string_view http_result_name(HttpResult result);  // "SUCCESS", "CANT_CONNECT", ...

}  // namespace platform
