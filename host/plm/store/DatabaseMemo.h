// What the database remembers of its reads while a reader that reads the same data many times
// over (a report) asks it to: the state of objects and links, child links and every property of
// an owner, read once and served again until the next change or rollback of this connection.
// Not part of the store's interface.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/plm/store/Records.h"
#include "host/plm/store/Value.h"

namespace kr::store {

struct ReadMemo {
    // A property as the memo keeps it: its name (spelt as stored) is one of the memo's names, which
    // are few and shared by every owner.
    struct KnownProperty {
        const std::wstring* name = nullptr;
        Value value;
    };
    std::unordered_set<std::wstring> names;
    const std::wstring* Name(std::wstring spelt) { return &*names.insert(std::move(spelt)).first; }

    int holds = 0;
    std::uint64_t changes = 0;  // the connection's change count the remembered reads belong to
    // What was read of an identity that exists, an object or a link, kept in one place: a reader
    // asks about the state of an owner and then about its properties.
    struct Known {
        bool object = false, link = false;  // what a reading found it to be (neither: not told)
        bool hiddenRead = false;
        // The recycled flag of the object, or those of the link and its ends added up (0: live).
        std::int64_t hidden = 0;
        bool propertiesRead = false;
        std::vector<KnownProperty> properties;  // every property, in the order they were first set
        bool classRead = false;  // an object's class, as a level read it for the ends B of its links
        SharedText className;  // (shared with the records of the links that end at it)
        // A live link read with the links of its end A: where it is among them (kNoId: it was not).
        Id levelOf = kNoId;
        std::uint32_t levelIndex = 0;
    };
    std::unordered_map<Id, Known> known;
    // The entry of an identity whose state a reading gave (kept when one was read before: both
    // readings belong to the same data).
    Known& NoteHidden(Id id, std::int64_t hidden, bool object, bool link) {
        return NoteHidden(known[id], hidden, object, link);
    }
    static Known& NoteHidden(Known& k, std::int64_t hidden, bool object, bool link) {
        if (!k.hiddenRead) {
            k.hiddenRead = true;
            k.hidden = hidden;
        }
        k.object = k.object || object;
        k.link = k.link || link;
        return k;
    }
    // (A reader asks about one owner several times in a row: the entry found last answers first.
    // Entries stay where they are until the memo is cleared.)
    const Known* Find(Id id) const {
        if (id == lastFoundId && lastFound != nullptr) return lastFound;
        auto it = known.find(id);
        if (it == known.end()) return nullptr;
        lastFoundId = id;
        lastFound = &it->second;
        return lastFound;
    }
    mutable Id lastFoundId = kNoId;
    mutable const Known* lastFound = nullptr;
    // Stored objects and links by identity.
    std::unordered_map<Id, ObjectRecord> objects;
    std::unordered_map<Id, LinkRecord> links;
    // The live links that leave an object, of every class, in order, with the classes of their ends.
    std::unordered_map<Id, LinkEndsList> children;
    // (What every object without links below shares.)
    LinkEndsList noChildren = std::make_shared<const std::vector<LinkEndsRecord>>();
    // A link read with the links of its end A (null when it was not).
    const LinkEndsRecord* ReadWithItsLevel(Id link) const {
        const Known* k = Find(link);
        if (k == nullptr || k->levelOf == kNoId) return nullptr;
        return &(*children.find(k->levelOf)->second)[k->levelIndex];
    }

    void Clear() {
        lastFoundId = kNoId;
        lastFound = nullptr;
        known.clear();
        names.clear();
        objects.clear();
        links.clear();
        children.clear();
    }
};

}  // namespace kr::store
