// What the database remembers of its reads while a reader that reads the same data many times
// over (a report) asks it to: the state of objects and links, child links and every property of
// an owner, read once and served again until the next change or rollback of this connection.
// Not part of the store's interface.
#pragma once

#include <cstdint>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/plm/store/Records.h"
#include "host/plm/store/StoreText.h"
#include "host/plm/store/Value.h"

namespace kr::store {

struct ReadMemo {
    // Property names are few and shared by every owner: the memo numbers them, one number for all
    // spellings that compare as the same name (SameName), and an owner's properties name theirs by
    // number.
    static constexpr std::uint32_t kNoName = UINT32_MAX;
    std::uint32_t NameId(std::wstring_view spelt) {
        auto [it, added] = nameIds.try_emplace(NameKey(spelt), static_cast<std::uint32_t>(nameIds.size()));
        if (added) asked.clear();  // (a name asked before may be one now)
        return it->second;
    }
    // The number of a name as a reading of the table finds it (UTF-8): the first spellings met are
    // kept with their numbers, so that a row with one of them converts and looks up nothing.
    std::uint32_t NameIdOf(std::string_view utf8) {
        for (const auto& kept : storedNames)
            if (kept.first == utf8) return kept.second;
        const std::uint32_t id = NameId(FromUtf8(utf8));
        if (storedNames.size() < kStoredNames) storedNames.emplace_back(std::string(utf8), id);
        return id;
    }
    static constexpr size_t kStoredNames = 32;
    std::vector<std::pair<std::string, std::uint32_t>> storedNames;
    // The number of a name a reader asks for; kNoName when no property read has that name. A reader
    // asks for the same few names over and over, mostly spelt the same way each time.
    std::uint32_t FindName(std::wstring_view name) const {
        for (const AskedName& a : asked)
            if (a.spelt.size() == name.size() && std::wmemcmp(a.spelt.data(), name.data(), name.size()) == 0)
                return a.id;
        auto it = nameIds.find(NameKey(name));
        const std::uint32_t id = it == nameIds.end() ? kNoName : it->second;
        if (asked.size() < kAsked)
            asked.push_back({std::wstring(name), id});
        else
            asked[nextAsked++ % kAsked] = {std::wstring(name), id};
        return id;
    }
    std::unordered_map<std::wstring, std::uint32_t> nameIds;  // by NameKey
    struct AskedName {
        std::wstring spelt;
        std::uint32_t id = kNoName;
    };
    static constexpr size_t kAsked = 8;
    mutable std::vector<AskedName> asked;
    mutable size_t nextAsked = 0;

    int holds = 0;
    std::uint64_t changes = 0;  // the connection's change count the remembered reads belong to
    // What was read of an identity that exists, an object or a link, kept in one place: a reader
    // asks about the state of an owner and then about its properties. (What a property read needs
    // comes first.)
    struct Known {
        bool object = false, link = false;  // what a reading found it to be (neither: not told)
        bool hiddenRead = false;
        bool propertiesRead = false;
        // Every property, in the order they were first set: a run of propertyNames/propertyValues.
        std::uint32_t firstProperty = 0, propertyCount = 0;
        // The recycled flag of the object, or those of the link and its ends added up (0: live).
        std::int64_t hidden = 0;
        bool classRead = false;  // an object's class, as a level read it for the ends B of its links
        // A live link read with the links of its end A: where it is among them (kNoId: it was not).
        std::uint32_t levelIndex = 0;
        Id levelOf = kNoId;
        SharedText className;  // (shared with the records of the links that end at it)
    };
    // The properties of every owner read, each owner's as one run, in the order they were read:
    // four to a cache line, their texts one after the other in one buffer.
    struct KnownProperty {
        std::uint32_t name = kNoName;
        ValueType type = ValueType::Empty;
        union {
            std::int64_t number = 0;  // an integer, a date (ms) or a boolean
            double real;
            struct {
                std::uint32_t at, length;  // in texts
            } text;
        };
    };
    std::vector<KnownProperty> properties;
    std::wstring texts;
    ValueView ViewOf(const KnownProperty& p) const {
        switch (p.type) {
            case ValueType::Empty: return ValueView();
            case ValueType::Text: return ValueView::Text(std::wstring_view(texts.data() + p.text.at, p.text.length));
            case ValueType::Real: return ValueView::Real(p.real);
            default: return ValueView::Number(p.type, p.number);
        }
    }
    // Makes the properties added since `first` (at the end of the runs) those of the owner.
    void TakeProperties(Id id, Known& k, size_t first) {
        k.firstProperty = static_cast<std::uint32_t>(first);
        k.propertyCount = static_cast<std::uint32_t>(properties.size() - first);
        k.propertiesRead = true;
        known.Note(id, k);
    }
    // The property of that name (a number of FindName) among the owner's, or null.
    const KnownProperty* PropertyOf(std::uint32_t first, std::uint32_t count, std::uint32_t name) const {
        for (const KnownProperty *p = properties.data() + first, *end = p + count; p != end; ++p)
            if (p->name == name) return p;
        return nullptr;
    }
    const KnownProperty* PropertyOf(const Known& k, std::uint32_t name) const {
        return PropertyOf(k.firstProperty, k.propertyCount, name);
    }
    // What RememberedLiveProperty gives (until the next call).
    mutable Value given;

    // The entries by identity: an open-addressed table of slots over entries kept in blocks, in
    // the order they were made (a level read makes them in the order a report asks for them), so
    // that entries stay where they are until the memo is cleared.
    // Each slot also tells what a property read of a live owner needs, so that such a read finds
    // it in the slot and goes on to the owner's properties.
    class KnownTable {
        static constexpr std::uint32_t kFree = UINT32_MAX;

    public:
        struct Slot {
            Id id = kNoId;
            std::uint32_t at = kFree;
            // The owner's properties when they were read and it is live (an object, a link or
            // both): else no properties and neither flag.
            std::uint32_t firstProperty = 0;
            std::uint32_t propertyCount : 30 = 0;
            std::uint32_t liveObject : 1 = 0, liveLink : 1 = 0;
        };
        const Slot* FindSlot(Id id) const {
            if (m_slots.empty()) return nullptr;
            for (size_t s = Home(id);; s = (s + 1) & m_mask) {
                const Slot& slot = m_slots[s];
                if (slot.at == kFree) return nullptr;
                if (slot.id == id) return &slot;
            }
        }
        Known* find(Id id) const {
            const Slot* slot = FindSlot(id);
            return slot == nullptr ? nullptr : Entry(slot->at);
        }
        // Brings the slot of the entry up to date with what the entry tells.
        static void Note(Slot& slot, const Known& k) {
            const bool answers = k.hiddenRead && k.hidden == 0 && k.propertiesRead;
            slot.firstProperty = answers ? k.firstProperty : 0;
            slot.propertyCount = answers ? k.propertyCount : 0;
            slot.liveObject = answers && k.object;
            slot.liveLink = answers && k.link;
        }
        void Note(Id id, const Known& k) {
            if (const Slot* slot = FindSlot(id)) Note(const_cast<Slot&>(*slot), k);
        }
        Known& operator[](Id id) { return *Entry(SlotFor(id).at); }
        std::pair<Known*, bool> try_emplace(Id id) {
            const size_t before = m_size;
            Known* k = Entry(SlotFor(id).at);
            return {k, m_size != before};
        }
        // The slot of the identity, with a new entry when it had none (the slot stays where it is
        // until the next entry is made; the entry until the table is cleared).
        Slot& SlotFor(Id id) {
            if (2 * (m_size + 1) > m_slots.size()) Grow(m_size + 1);
            size_t s = Home(id);
            for (; m_slots[s].at != kFree; s = (s + 1) & m_mask)
                if (m_slots[s].id == id) return m_slots[s];
            if (m_size % kBlock == 0) m_blocks.push_back(std::make_unique<Known[]>(kBlock));
            m_slots[s] = {id, static_cast<std::uint32_t>(m_size++)};
            return m_slots[s];
        }
        Known& EntryOf(const Slot& slot) const { return *Entry(slot.at); }
        void reserve(size_t n) {
            if (2 * n > m_slots.size()) Grow(n);
        }
        size_t size() const { return m_size; }
        void clear() {
            m_slots.clear();
            m_mask = 0;
            m_blocks.clear();
            m_size = 0;
        }

    private:
        static constexpr size_t kBlock = 256;
        // Identities made together lie together: eight neighbours share two cache lines of slots,
        // and the groups of eight spread over the table.
        size_t Home(Id id) const {
            const std::uint64_t group = (std::uint64_t{id >> 3} * 0x9E3779B97F4A7C15ull) >> 29;
            return static_cast<size_t>((group & ~std::uint64_t{7}) | (id & 7u)) & m_mask;
        }
        Known* Entry(std::uint32_t at) const { return &m_blocks[at / kBlock][at % kBlock]; }
        void Grow(size_t n) {
            size_t capacity = m_slots.empty() ? 64 : m_slots.size();
            while (capacity < 2 * n) capacity *= 2;
            std::vector<Slot> old = std::move(m_slots);
            m_slots.assign(capacity, Slot{});
            m_mask = capacity - 1;
            for (const Slot& slot : old) {
                if (slot.at == kFree) continue;
                size_t s = Home(slot.id);
                while (m_slots[s].at != kFree) s = (s + 1) & m_mask;
                m_slots[s] = slot;
            }
        }
        std::vector<Slot> m_slots;
        size_t m_mask = 0;
        std::vector<std::unique_ptr<Known[]>> m_blocks;
        size_t m_size = 0;
    };
    KnownTable known;
    // The entry of an identity whose state a reading gave (kept when one was read before: both
    // readings belong to the same data).
    Known& NoteHidden(Id id, std::int64_t hidden, bool object, bool link) {
        KnownTable::Slot& slot = known.SlotFor(id);
        Known& k = known.EntryOf(slot);
        SetHidden(k, hidden, object, link);
        KnownTable::Note(slot, k);
        return k;
    }
    Known& NoteHidden(Id id, Known& k, std::int64_t hidden, bool object, bool link) {
        SetHidden(k, hidden, object, link);
        known.Note(id, k);
        return k;
    }
    static void SetHidden(Known& k, std::int64_t hidden, bool object, bool link) {
        if (!k.hiddenRead) {
            k.hiddenRead = true;
            k.hidden = hidden;
        }
        k.object = k.object || object;
        k.link = k.link || link;
    }
    // (A reader asks about one owner several times in a row, or about an object and its link in
    // turn: the two entries found last answer first.)
    const Known* Find(Id id) const {
        if (lastFound[0].known != nullptr && lastFound[0].id == id) return lastFound[0].known;
        if (lastFound[1].known != nullptr && lastFound[1].id == id) {
            std::swap(lastFound[0], lastFound[1]);
            return lastFound[0].known;
        }
        const Known* k = known.find(id);
        if (k == nullptr) return nullptr;
        lastFound[1] = lastFound[0];
        lastFound[0] = {id, k};
        return k;
    }
    struct Found {
        Id id = kNoId;
        const Known* known = nullptr;
    };
    mutable Found lastFound[2];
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
        lastFound[0] = lastFound[1] = Found{};
        known.clear();
        nameIds.clear();
        storedNames.clear();
        asked.clear();
        nextAsked = 0;
        properties.clear();
        texts.clear();
        given = Value();
        objects.clear();
        links.clear();
        children.clear();
    }
};

}  // namespace kr::store
