// What the product database holds, as the store hands it out and takes it in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/plm/store/Value.h"

namespace kr::store {

// Objects, links and recycle-bin entries share one identity space, so an identity names exactly
// one of them. Identities are never given out twice in one database (also not after a rollback in
// the same session). 0 is "none"; 0xFFFFFFFF is never used (callers use it as a marker).
using Id = std::uint32_t;
inline constexpr Id kNoId = 0;
inline constexpr Id kMaxId = 0xFFFFFFFEu;

enum class Kind { None, Object, Link, RecycleEntry };

// The two ends of a link: A is the parent side of a structure (product, assembly, folder), B the
// child side.
enum class End { A, B };

// Which objects and links a query sees. Objects in the recycle bin, the links that touch them and
// the link by which a deleted object hung are hidden from ordinary queries.
enum class Visibility { Live, WithRecycled };

// A property of an object or an attribute of a link. Names are compared ignoring the case of A-Z
// and keep the spelling with which they were first stored. Names that start with '*' are the
// platform's transient properties and are never stored.
struct Property {
    std::wstring name;
    Value value;
    friend bool operator==(const Property&, const Property&) = default;
};

struct LifecycleState {
    std::int32_t id = 0;  // the number the platform's lookup of "state" gives
    std::wstring name;    // unique, e.g. "Working", "Released"
    std::wstring displayName;
    friend bool operator==(const LifecycleState&, const LifecycleState&) = default;
};

struct ObjectRecord {
    Id id = kNoId;
    std::wstring className;
    std::optional<LifecycleState> state;  // none: the object has no lifecycle state
    std::int32_t revision = 1;
    bool isolatedRevision = false;  // a revision cut off from its revision chain
    Date created{};
    Date modified{};          // last change of the object or of one of its properties
    Id recycleEntry = kNoId;  // the entry that holds it while it is in the recycle bin
};

// A text that many records share and nobody changes (the class of the objects at a link's end):
// a copy costs no copy of the text. It reads as the std::wstring it holds.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::wstring text)
        : m_text(text.empty() ? nullptr : std::make_shared<const std::wstring>(std::move(text))) {}
    SharedText(const wchar_t* text) : SharedText(std::wstring(text)) {}

    const std::wstring& str() const { return m_text ? *m_text : Empty(); }
    operator const std::wstring&() const { return str(); }
    operator std::wstring_view() const { return str(); }
    bool empty() const { return str().empty(); }
    size_t size() const { return str().size(); }
    const wchar_t* c_str() const { return str().c_str(); }

    friend bool operator==(const SharedText& x, const SharedText& y) { return x.str() == y.str(); }
    friend bool operator==(const SharedText& x, std::wstring_view y) { return x.str() == y; }
    friend bool operator==(const SharedText& x, const std::wstring& y) { return x.str() == y; }
    friend bool operator==(const SharedText& x, const wchar_t* y) { return x.str() == y; }
    friend std::wstring operator+(std::wstring x, const SharedText& y) { return std::move(x) += y.str(); }
    friend std::wstring operator+(const wchar_t* x, const SharedText& y) { return x + y.str(); }
    friend std::wstring operator+(const SharedText& x, const std::wstring& y) { return x.str() + y; }
    friend std::wstring operator+(const SharedText& x, const wchar_t* y) { return x.str() + y; }

private:
    static const std::wstring& Empty() {
        static const std::wstring empty;
        return empty;
    }
    std::shared_ptr<const std::wstring> m_text;
};

struct LinkRecord {
    Id id = kNoId;
    SharedText linkClass;
    Id a = kNoId;
    SharedText roleA;
    Id b = kNoId;
    SharedText roleB;
    std::int64_t order = 0;  // position among the links that leave the same object A
    Date created{};
    Date modified{};
};

// A link with the classes of the objects at its ends.
struct LinkEndsRecord {
    LinkRecord link;
    SharedText classA, classB;
};

// The links that leave one object, as a walk down a structure reads them (shared, never changed).
using LinkEndsList = std::shared_ptr<const std::vector<LinkEndsRecord>>;

// A live link seen from one of its objects: the link, the object at the end asked for and its class.
struct LinkedObject {
    Id link = kNoId;
    Id object = kNoId;
    std::wstring className;
    std::int64_t order = 0;  // the link's order among the links that leave its end A
};

// One change of a link, as the store's journal of link changes keeps it: a link stored (or given
// new ends or a new order: then it was removed first) or removed, with what it was or is now.
struct LinkChange {
    std::uint64_t at = 0;  // the change count once the change that made it had ended
    bool added = false;
    Id link = kNoId;
    Id a = kNoId, b = kNoId;
    std::int64_t order = 0;
    SharedText linkClass, roleA, roleB;  // of an added link
};

struct NewObject {
    std::wstring className;
    std::vector<Property> properties;
    std::wstring state;  // a state name; empty: no lifecycle state
    std::int32_t revision = 1;
    bool isolatedRevision = false;
    Id id = kNoId;  // a wanted identity (data files keep theirs); kNoId: the next free one
    std::optional<Date> created, modified;  // default: now
};

struct NewLink {
    std::wstring linkClass;
    Id a = kNoId;
    std::wstring roleA;
    Id b = kNoId;
    std::wstring roleB;
    std::vector<Property> attributes;
    std::optional<std::int64_t> order;  // default: after the links that leave a already
    Id id = kNoId;
    std::optional<Date> created, modified;
};

// Every field that is set must match; results come in order (order, then identity).
struct LinkQuery {
    std::optional<Id> a, b;
    std::optional<std::wstring> linkClass, roleA, roleB;
    Visibility visibility = Visibility::Live;
};

// A deleted object and the place it was deleted from.
struct RecycleEntry {
    Id id = kNoId;
    Id object = kNoId;
    std::wstring className;  // of the deleted object
    Id link = kNoId;         // the link it hung by (kept, hidden); kNoId: it hung by none
    Id parent = kNoId;       // the object at the other end of that link
    std::wstring linkClass;  // of that link
    Date deleted{};
    std::wstring deletedBy;
};

// Where a restored object goes when not back to its old place.
struct RestorePlace {
    Id parent = kNoId;
    std::wstring linkClass;
    std::wstring parentRole;
    std::wstring objectRole;
    End objectEnd = End::B;  // the end of the link the restored object takes
};

// What a copy does with one link that leaves a copied object (the object at end A).
enum class CopyStep {
    Skip,        // the copy does not get this link
    CopyChild,   // the object at end B is copied too (once per copy), and linked to the copy
    LinkToSame,  // the copy is linked to the same object at end B (a reference)
};

struct CopyOptions {
    // Called for every live link that leaves an object of the copy, in order. Empty: only the
    // object itself is copied. It may read the database but must not change it.
    std::function<CopyStep(const LinkRecord&)> structure;
    // Set: the link that joins the copy to the place it is made for, stored in the same change after
    // the structure below the copy, as CreateLink would store it; the end that names no object
    // (kNoId) takes the copy.
    std::optional<NewLink> placeLink;
    // Inside a transaction: the caller rolls the innermost level back when the copy fails, and
    // does nothing else in it before that. The copy then keeps no savepoint of its own; a failed
    // copy leaves that level refusing every change and its commit until it is rolled back.
    bool levelUndoesFailure = false;
};

struct CopyResult {
    Id root = kNoId;                         // the copy of the object asked for
    std::vector<std::pair<Id, Id>> objects;  // (original, copy), root first, in copy order
    std::vector<std::pair<Id, Id>> links;    // (original link, new link)
    Id placeLink = kNoId;                    // the link of CopyOptions::placeLink
};

}  // namespace kr::store
