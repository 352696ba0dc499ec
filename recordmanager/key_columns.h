// How both engines store a key: one column per key whose bytes sort, compared as unsigned bytes,
// in the key's order, so a seek along a key is one index seek on either. Written once here, so a
// file copied between the engines keeps its order and the check of either recomputes the same.
//
// A key column holds the collation form of the record's raw key (protocol.h), followed, for a
// key that allows duplicates, by the position as 4 big-endian bytes: duplicates stand in position
// order and every column value is unique.
#ifndef TEXLISTA_RECORDMANAGER_KEY_COLUMNS_H_
#define TEXLISTA_RECORDMANAGER_KEY_COLUMNS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "recordmanager/protocol.h"

namespace texlista::recordmanager {

// What the key column of `key` holds for `record` at `position`.
std::string KeyColumn(const FileSpecification& file, const KeyDefinition& key,
                      std::string_view record, uint32_t position);

// The column's name: "k0", "k1", ...
std::string KeyColumnName(int key);

// Above every column value of one value (`form`) of a duplicates key.
std::string UpperBound(std::string_view form);

}  // namespace texlista::recordmanager

#endif  // TEXLISTA_RECORDMANAGER_KEY_COLUMNS_H_
