#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <platform/DocumentClient.h>

namespace platform {

// Firestore's answers read in one pass, straight into documents, without building the answer's own
// JSON tree first: a reader of their shapes decodes the typed values as it meets them, and refuses
// what the JSON library refuses. What it keeps and drops is what from_firestore_fields keeps and drops.
//
// One document (a GET, or the document a write answers with): empty when the body is not JSON or
// not a document with a name.
std::optional<StoredDocument> read_document_answer(std::string_view body);
// A runQuery answer: the documents of its entries, in order (entries with only a readTime carry
// none; a document without a name is left out). Empty when the body is not a JSON list.
std::optional<std::vector<StoredDocument>> read_query_answer(std::string_view body);

}  // namespace platform
