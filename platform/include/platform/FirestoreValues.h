#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <platform/Json.h>

namespace platform {

// The game's fields in their stored order: plain JSON values (text, whole numbers, reals, flags,
// lists, maps, null).
using DocumentFields = std::vector<std::pair<std::string, Json>>;

// Firestore's typed values and plain JSON, both ways. Whole numbers travel as decimal text and are
// read back without passing through a double, so every int64 survives.
//
// To Firestore, as JSON text (the fields in their given order): empty when a value has no Firestore
// form (a list directly inside a list, a whole number above the int64 range).
std::optional<std::string> to_firestore_value(const Json& value);
std::optional<std::string> to_firestore_fields(const DocumentFields& fields);
// From Firestore: timestamps, bytes (base64) and references become text, a geo point a map of
// latitude and longitude. Empty for a value that is not one of Firestore's kinds.
std::optional<Json> from_firestore_value(const Json& value);
// A document's "fields" map; members whose value cannot be read are left out.
Json from_firestore_fields(const Json& fields);
Json from_firestore_fields(Json&& fields);  // takes the answer apart instead of copying it

}  // namespace platform
