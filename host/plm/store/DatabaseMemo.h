// What the database remembers of its reads while a reader that reads the same data many times
// over (a report) asks it to: the state of objects and links, child links and every property of
// an owner, read once and served again until the next change or rollback of this connection.
// Not part of the store's interface.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "host/plm/store/Records.h"
#include "host/plm/store/Value.h"

namespace kr::store {

struct ReadMemo {
    int holds = 0;
    std::uint64_t changes = 0;  // the connection's change count the remembered reads belong to
    // Stored objects and links by identity, with the recycled flags of the link and its ends
    // added up (0: live).
    std::unordered_map<Id, ObjectRecord> objects;
    std::unordered_map<Id, bool> objectHidden;         // objects that exist: recycled or not
    std::unordered_map<Id, std::int64_t> ownerHidden;  // objects and links that exist
    std::unordered_map<Id, std::int64_t> linkHidden;
    std::unordered_map<Id, LinkRecord> links;
    // The live links that leave an object, of every class, in order, with the classes of their ends.
    std::unordered_map<Id, LinkEndsList> children;
    // Where a live link read with the links of its end A is among them.
    struct LinkPlace {
        Id a = kNoId;
        std::uint32_t index = 0;
    };
    std::unordered_map<Id, LinkPlace> linkPlaces;
    // A link read with the links of its end A (null when it was not).
    const LinkEndsRecord* ReadWithItsLevel(Id link) const {
        auto place = linkPlaces.find(link);
        if (place == linkPlaces.end()) return nullptr;
        return &(*children.find(place->second.a)->second)[place->second.index];
    }
    // Every property of an owner, in the order they were first set.
    std::unordered_map<Id, std::vector<Property>> properties;

    void Clear() {
        objects.clear();
        objectHidden.clear();
        ownerHidden.clear();
        linkHidden.clear();
        links.clear();
        children.clear();
        linkPlaces.clear();
        properties.clear();
    }
};

}  // namespace kr::store
