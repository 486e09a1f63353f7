#pragma once
// The project's Firestore security rules (firestore.rules at the top of the repository), enforced here
// for every operation. Keep the two in step: the tests of this class are the tests of that file.
#include <optional>
#include <string>

#include "cloud/documents/DocumentFields.h"

namespace velquor::cloud {

enum class DocOp { Get, List, Create, Update, Delete };

struct RuleRequest {
    DocOp op;
    std::string collection;
    std::string id;                                 // empty for List
    std::optional<std::string> auth_uid;            // request.auth.uid; nothing when not signed in
    const DocumentFields* after = nullptr;          // request.resource.data: the whole document after a write
};

class SecurityRules {
public:
    static bool allows(const RuleRequest& request);
    // Collections any query may read as a whole ("rules are not filters": only these can be queried).
    static bool queryable(const std::string& collection);
};

}  // namespace velquor::cloud
