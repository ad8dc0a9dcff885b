#pragma once

#include "platform/foundation/values/Value.h"

#include <cstddef>
#include <optional>
#include <unordered_map>

// Hash of a value consistent with Value ==: numbers of every kind by their value (1, 1.0 and
// true hash alike), objects by identity, containers by their size only.
struct BRValueHash {
    size_t operator()(const platform::Value& value) const;
};

// A dictionary whose keys are values of any kind (dates, numbers, texts...).
using BRValueKeyedDictionary = std::unordered_map<platform::Value, platform::Value, BRValueHash>;

// Each member's value for key (a key path; members are objects or dictionaries) mapped to the
// member. Members without a value are skipped; of members with equal values the later one wins.
// Nothing when no entry results.
std::optional<BRValueKeyedDictionary> dictionaryFromArray(const platform::ValueArray& array, const QString& key);
