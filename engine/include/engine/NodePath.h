#pragma once

#include <string>
#include <string_view>

#include "engine/Node.h"

namespace engine {

// The absolute path of a node: the names from the root joined by "/". A node that shares its name
// with earlier siblings carries "[k]", k counting those siblings, so every path names one node.
std::string node_path(const Node& node);

// Resolves a path against the root. An absolute path is followed child by child; otherwise the path
// is a chain of names, each searched among the descendants of the previous match in tree order, and
// "Name[k]" picks the k-th match. Returns null and an explanation when nothing matches.
Node* resolve_path(Node& root, std::string_view path, std::string* error = nullptr);

}  // namespace engine
