#pragma once

#include <optional>
#include <string>
#include <utility>

namespace platform {

// Why a request to the account service or the document database failed. code is the HTTP status, or
// 0 when no answer arrived. status is Firestore's error status ("NOT_FOUND", "PERMISSION_DENIED"), and
// for a missing answer the name the Firebase clients use: "UNAVAILABLE", "DEADLINE_EXCEEDED", or
// "CANCELLED" when a sign-out overtook the request. message is the service's own: for the account
// service its code without the " : detail" suffix ("EMAIL_EXISTS"); for a missing answer the HTTP
// client's result name ("CANT_CONNECT", "TIMEOUT"). None of them ever holds a token or a password.
struct CloudError {
    int code = 0;
    std::string status;
    std::string message;
};

// A value or the reason there is none.
template <class T>
class CloudResult {
public:
    CloudResult(T value) : _value(std::move(value)) {}
    CloudResult(CloudError error) : _error(std::move(error)) {}

    bool ok() const { return _value.has_value(); }
    const T& value() const { return *_value; }
    T& value() { return *_value; }
    const CloudError& error() const { return _error; }

private:
    std::optional<T> _value;
    CloudError _error;
};

struct Acknowledged {};  // the payload of an answer that carries nothing the caller reads

}  // namespace platform
