// The model's metadata: class hierarchy, properties, behaviours, link classes, composite trees.
#include "host/plm/store/Model.h"

#include <algorithm>
#include <limits>

#include "host/plm/store/StoreText.h"

namespace kr::store {

// Answers questions about classes, properties, behaviours, link classes and composite trees from
// vectors held in the model. Index must run once those vectors are filled, because FindClass and
// FindLinkClass see only what it recorded. Questions about inheritance start at FindClass and
// climb by parent name, through Distance or Ancestors, while Descendants goes down through
// ChildClasses. Link questions combine FindLinkClass with Distance. An unknown name gives null,
// false, an empty list or no value.
Model::Model() = default;
Model::Model(Model&&) noexcept = default;
Model& Model::operator=(Model&&) noexcept = default;
Model::~Model() = default;

// Stores positions, not pointers, so the indexes stay right when the model is moved. They go stale
// when a vector is reordered or loses entries.
void Model::Index() {
    m_classIndex.clear();
    m_linkIndex.clear();
    // emplace keeps an existing key, so of two equal names the first defined is the one found.
    for (std::size_t i = 0; i < m_classes.size(); ++i) m_classIndex.emplace(NameKey(m_classes[i].name), i);
    for (std::size_t i = 0; i < m_links.size(); ++i) m_linkIndex.emplace(NameKey(m_links[i].name), i);
    m_termIndex.clear();
    m_termIndex.reserve(m_terms.size());
    for (std::size_t i = 0; i < m_terms.size(); ++i)
        m_termIndex.emplace_back(m_terms[i].number, static_cast<std::uint32_t>(i));
    // Stability keeps terms of one number in their order of definition, since the comparison looks
    // at the number alone.
    std::stable_sort(m_termIndex.begin(), m_termIndex.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

// The pointer leads into m_classes and is valid only while that vector is unchanged.
const ClassDef* Model::FindClass(std::wstring_view name) const {
    auto it = m_classIndex.find(name);
    return it == m_classIndex.end() ? nullptr : &m_classes[it->second];
}

// With C derived from B and B from A, Distance(A, C) compares C, B, then A and returns 2. A parent
// name that is not found ends the climb like a root does.
std::optional<int> Model::Distance(std::wstring_view base, std::wstring_view cls) const {
    int steps = 0;
    // The hierarchy has no cycles (checked when the model is built); the bound only guards.
    for (const ClassDef* c = FindClass(cls); c && steps <= static_cast<int>(m_classes.size());
         c = c->parent.empty() ? nullptr : FindClass(c->parent), ++steps)
        if (SameName(c->name, base)) return steps;
    return std::nullopt;
}

bool Model::IsDescendentOrSelfClass(std::wstring_view base, std::wstring_view cls) const {
    return Distance(base, cls).has_value();
}

std::vector<const ClassDef*> Model::Ancestors(std::wstring_view cls) const {
    std::vector<const ClassDef*> chain;
    // The size check ends the loop even if parents formed a cycle.
    for (const ClassDef* c = FindClass(cls); c && chain.size() <= m_classes.size();
         c = c->parent.empty() ? nullptr : FindClass(c->parent))
        chain.push_back(c);
    return chain;
}

std::vector<const ClassDef*> Model::ChildClasses(std::wstring_view cls) const {
    std::vector<const ClassDef*> children;
    // Root classes are skipped so that an empty cls does not match their empty parent.
    for (const ClassDef& c : m_classes)
        if (!c.parent.empty() && SameName(c.parent, cls)) children.push_back(&c);
    return children;
}

std::vector<const ClassDef*> Model::Descendants(std::wstring_view cls) const {
    std::vector<const ClassDef*> result;
    std::vector<const ClassDef*> stack;
    auto pushChildren = [&](std::wstring_view name) {
        auto children = ChildClasses(name);
        // Pushed in reverse so that the first child is popped first. If cls has children X and Y,
        // and X has child Z, the result is X, Z, Y.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    };
    pushChildren(cls);
    while (!stack.empty() && result.size() <= m_classes.size()) {
        const ClassDef* c = stack.back();
        stack.pop_back();
        result.push_back(c);
        pushChildren(c->name);
    }
    return result;
}

std::vector<const PropertyDef*> Model::AllProperties(std::wstring_view cls) const {
    std::vector<const PropertyDef*> result;
    auto chain = Ancestors(cls);
    // Walks from the root down, so a nearer class comes later and its definition overwrites the
    // inherited one without changing its place in the list.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (const PropertyDef& p : (*it)->properties) {
            auto same = std::find_if(result.begin(), result.end(),
                                     [&](const PropertyDef* q) { return SameName(q->name, p.name); });
            if (same != result.end())
                *same = &p;
            else
                result.push_back(&p);
        }
    }
    return result;
}

const PropertyDef* Model::FindProperty(std::wstring_view cls, std::wstring_view property) const {
    // The nearest class comes first, so a redefined property hides the inherited one, in agreement
    // with AllProperties.
    for (const ClassDef* c : Ancestors(cls))
        for (const PropertyDef& p : c->properties)
            if (SameName(p.name, property)) return &p;
    return nullptr;
}

// Returns copies because merging adds methods to them; the class definitions stay untouched.
std::vector<BehaviorDef> Model::Behaviors(std::wstring_view cls, bool inherited) const {
    std::vector<BehaviorDef> result;
    auto chain = Ancestors(cls);
    // The size test matters for an unknown class: resizing its empty chain to 1 would add a null
    // pointer, which the loop below would dereference.
    if (!inherited && chain.size() > 1) chain.resize(1);
    for (const ClassDef* c : chain) {
        for (const BehaviorDef& b : c->behaviors) {
            auto same = std::find_if(result.begin(), result.end(),
                                     [&](const BehaviorDef& r) { return SameName(r.name, b.name); });
            if (same == result.end()) {
                result.push_back(b);
                continue;
            }
            // Adds only methods the nearer class did not list: {open, save} merged with an
            // inherited {save, print} gives open, save, print.
            for (const std::wstring& m : b.methods)
                if (std::none_of(same->methods.begin(), same->methods.end(),
                                 [&](const std::wstring& x) { return SameName(x, m); }))
                    same->methods.push_back(m);
        }
    }
    return result;
}

bool Model::HasBehavior(std::wstring_view cls, std::wstring_view behavior, bool inherited) const {
    for (const BehaviorDef& b : Behaviors(cls, inherited))
        if (SameName(b.name, behavior)) return true;
    return false;
}

// Inherited behaviours are always included, so a method defined on an ancestor counts even when
// the class redeclares the behaviour without it.
bool Model::HasMethod(std::wstring_view cls, std::wstring_view behavior, std::wstring_view method) const {
    for (const BehaviorDef& b : Behaviors(cls, true))
        if (SameName(b.name, behavior))
            for (const std::wstring& m : b.methods)
                if (SameName(m, method)) return true;
    return false;
}

const LinkClassDef* Model::FindLinkClass(std::wstring_view name) const {
    auto it = m_linkIndex.find(name);
    return it == m_linkIndex.end() ? nullptr : &m_links[it->second];
}

const LinkClassDef* Model::FindLinkByClassAndRole(std::wstring_view cls, std::wstring_view role) const {
    const LinkClassDef* best = nullptr;
    int bestDistance = std::numeric_limits<int>::max();
    for (const LinkClassDef& link : m_links) {
        // Both ends are tried, so one link class can match through either.
        for (const LinkEndDef* end : {&link.a, &link.b}) {
            if (!SameName(end->role, role)) continue;
            const auto d = Distance(end->className, cls);
            // Strictly less, so a later link at equal distance does not replace an earlier one.
            // Distances 2, 1, 1 in order of definition select the second link.
            if (d && *d < bestDistance) {
                best = &link;
                bestDistance = *d;
            }
        }
    }
    return best;
}

// The order of the classes matters: classA is checked against end A only, and the ends are not
// tried the other way round.
bool Model::CanLink(std::wstring_view linkClass, std::wstring_view classA, std::wstring_view classB) const {
    const LinkClassDef* link = FindLinkClass(linkClass);
    return link && IsDescendentOrSelfClass(link->a.className, classA) &&
           IsDescendentOrSelfClass(link->b.className, classB);
}

// When both ends carry the same role, the answer is End::A.
std::optional<End> Model::EndOfRole(const LinkClassDef& link, std::wstring_view role) {
    if (SameName(link.a.role, role)) return End::A;
    if (SameName(link.b.role, role)) return End::B;
    return std::nullopt;
}

// Link classes have no parent, so only the link's own attributes are searched.
const PropertyDef* Model::FindAttribute(std::wstring_view linkClass, std::wstring_view attribute) const {
    if (const LinkClassDef* link = FindLinkClass(linkClass))
        for (const PropertyDef& p : link->attributes)
            if (SameName(p.name, attribute)) return &p;
    return nullptr;
}

bool Model::LinkHasBehavior(std::wstring_view linkClass, std::wstring_view behavior) const {
    if (const LinkClassDef* link = FindLinkClass(linkClass))
        for (const BehaviorDef& b : link->behaviors)
            if (SameName(b.name, behavior)) return true;
    return false;
}

const CompositeLinkTree* Model::FindCompositeTree(std::wstring_view name) const {
    for (const CompositeLinkTree& t : m_composites)
        if (SameName(t.name, name)) return &t;
    return nullptr;
}

// A linear search in stored order. A tree whose type was never set has 0 and is found under 0.
const CompositeLinkTree* Model::FindCompositeTreeOfType(std::int32_t type) const {
    for (const CompositeLinkTree& t : m_composites)
        if (t.type == type) return &t;
    return nullptr;
}

}  // namespace kr::store
