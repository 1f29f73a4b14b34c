// The product model: the metadata of classes and link classes, the client's window definitions,
// the users and their rights, glossary terms and parameters. It comes from one model file
// (ModelXml.h) or from a ModelBuilder, is checked as a whole when it is built, and does not change
// afterwards; share it as std::shared_ptr<const Model>.
//
// Every name is looked up ignoring the case of A-Z (SameName), the rule of the database too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/plm/store/Records.h"
#include "host/plm/store/Value.h"

namespace kr::store {

class ModelBuilder;

struct PropertyDef {
    std::wstring name;
    std::wstring displayName;
    ValueType type = ValueType::Text;
    bool internal = false;  // the platform's own property: not offered to users (not visible)
    std::string origin;     // where it was defined ("model.xml:12"), for messages
    // The metadata answer an empty display name (else an empty displayName falls back to name).
    bool noDisplayName = false;
};

struct BehaviorDef {
    std::wstring name;
    std::vector<std::wstring> methods;
};

struct ClassDef {
    std::wstring name;
    std::wstring displayName;
    std::wstring parent;                  // empty for a root class
    std::vector<PropertyDef> properties;  // its own, without the inherited ones
    std::vector<BehaviorDef> behaviors;   // its own
    std::string origin;
};

struct LinkEndDef {
    std::wstring className;  // objects of this class or of a class derived from it
    std::wstring role;
    std::wstring roleDisplayName;
};

struct LinkClassDef {
    std::wstring name;
    std::wstring displayName;
    LinkEndDef a, b;
    std::vector<PropertyDef> attributes;
    std::vector<BehaviorDef> behaviors;  // e.g. "ReferenceRelationship": links of it may be references
    std::string origin;
};

// One step of a composite link tree: follow links of linkClass from the object reached so far
// (as end A) to the objects at end B.
struct CompositeStep {
    std::wstring linkClass;
    bool repeat = false;  // the step may follow itself again (assemblies in assemblies)
    std::vector<CompositeStep> steps;
};

struct CompositeLinkTree {
    std::wstring name;
    std::int32_t type = 0;
    std::wstring rootClass;
    std::vector<CompositeStep> steps;
    std::string origin;
};

// The client's window definitions: a tree with its node definitions, a list with its item
// definitions. A node definition shows objects of className that hang from the object of the
// parent node by a link of linkClass in which they take `role`.
enum class UiKind { Tree, List, Node, Item };

struct UiDef {
    UiKind kind = UiKind::Node;
    std::wstring name;  // internal name, unique within its window ("TreeViewPrdTree" for a tree)
    std::wstring displayName;
    // Node, item: the class of the objects shown. List: the class of the object that owns the list.
    // Empty: shows no object (a tree, a grouping node).
    std::wstring className;
    bool subclasses = false;     // also objects of classes derived from className
    std::wstring linkClass;      // from the parent's object; empty for a root node
    std::wstring role;           // the shown object's role in that link
    std::wstring labelProperty;  // the property shown as the label
    // Stands for no stored object: the client gives it a transient object of className with the
    // identity 0 (a product's document folder), and its children hang from the nearest ancestor
    // that shows a stored object.
    bool placeholder = false;
    std::vector<std::wstring> columns;  // list: the properties shown as columns
    const UiDef* parent = nullptr;      // the window for a root definition; null for a window
    std::vector<std::unique_ptr<UiDef>> children;
    std::string origin;

    // The window this definition belongs to.
    const UiDef& Window() const;
    const UiDef* FindChild(std::wstring_view name) const;  // anywhere below, depth first
};

struct RightRule {
    // Either a class (the rule covers its subclasses too; "*" for every class) or a domain.
    std::wstring className;
    std::wstring domain;
    std::wstring behavior;  // "*" for every behaviour
    std::wstring method;    // "*" for every method
    bool granted = false;
    std::string origin;
};

struct UserDef {
    std::wstring name;
    std::wstring displayName;
    bool admin = false;          // a system administrator: every right
    bool defaultGranted = true;  // the answer where no rule applies
    std::vector<RightRule> rules;
    std::string origin;
};

struct GlossaryTerm {
    std::int32_t number = 0;
    std::uint16_t language = 0;  // a Windows language id (0x0409, 0x0804...); 0: any language
    std::wstring text;
};

struct ClassOverride {
    std::wstring baseClass;  // e.g. "part"
    std::wstring purpose;    // e.g. "copy", "report"
    std::wstring className;  // the class the application uses in its place
};

class Model {
public:
    Model(Model&&) noexcept;
    Model& operator=(Model&&) noexcept;
    ~Model();

    // --- Classes.
    std::span<const ClassDef> Classes() const { return m_classes; }
    const ClassDef* FindClass(std::wstring_view name) const;
    // cls is base or derives from it. False when either is unknown.
    bool IsDescendentOrSelfClass(std::wstring_view base, std::wstring_view cls) const;
    // Steps from cls up to base (0: the same class); none when cls does not derive from base.
    std::optional<int> Distance(std::wstring_view base, std::wstring_view cls) const;
    std::vector<const ClassDef*> Ancestors(std::wstring_view cls) const;  // the class first, then upwards
    std::vector<const ClassDef*> ChildClasses(std::wstring_view cls) const;
    std::vector<const ClassDef*> Descendants(std::wstring_view cls) const;  // depth first, without cls
    // Inherited properties first (from the root down), then the class's own; a class that defines
    // a property of an ancestor's name replaces it in place.
    std::vector<const PropertyDef*> AllProperties(std::wstring_view cls) const;
    const PropertyDef* FindProperty(std::wstring_view cls, std::wstring_view property) const;
    // The class's behaviours: with inherited ones the methods of equally named behaviours are
    // merged, nearest class first.
    std::vector<BehaviorDef> Behaviors(std::wstring_view cls, bool inherited = true) const;
    bool HasBehavior(std::wstring_view cls, std::wstring_view behavior, bool inherited = true) const;
    bool HasMethod(std::wstring_view cls, std::wstring_view behavior, std::wstring_view method) const;

    // --- Link classes.
    std::span<const LinkClassDef> LinkClasses() const { return m_links; }
    const LinkClassDef* FindLinkClass(std::wstring_view name) const;
    // The link class in which objects of cls can take `role` (the end's class is cls or an
    // ancestor of it); the nearest end class wins, then the first defined.
    const LinkClassDef* FindLinkByClassAndRole(std::wstring_view cls, std::wstring_view role) const;
    // Objects of classA at end A and of classB at end B can be joined by the link class.
    bool CanLink(std::wstring_view linkClass, std::wstring_view classA, std::wstring_view classB) const;
    // Which end of the link class has the role.
    static std::optional<End> EndOfRole(const LinkClassDef& link, std::wstring_view role);
    const PropertyDef* FindAttribute(std::wstring_view linkClass, std::wstring_view attribute) const;
    bool LinkHasBehavior(std::wstring_view linkClass, std::wstring_view behavior) const;

    // --- Composite link trees.
    std::span<const CompositeLinkTree> CompositeTrees() const { return m_composites; }
    const CompositeLinkTree* FindCompositeTree(std::wstring_view name) const;
    const CompositeLinkTree* FindCompositeTreeOfType(std::int32_t type) const;  // the first of it

    // --- Window definitions.
    std::vector<const UiDef*> Windows() const;
    const UiDef* FindWindow(std::wstring_view name) const;
    // What can appear below a definition. A node that repeats its parent's class (a folder in a
    // folder) takes what can appear below it from its parent.
    std::vector<const UiDef*> ChildDefsBelow(const UiDef& def) const;
    // The definition that would show an object of cls below a node of parentDef (a trial insert),
    // or null: the definitions below it whose class is cls, or an ancestor of it when they show
    // subclasses; the nearest class wins, then the first in order.
    const UiDef* AcceptChild(const UiDef& parentDef, std::wstring_view cls) const;

    // --- Users and rights.
    std::span<const UserDef> Users() const { return m_users; }
    const UserDef* FindUser(std::wstring_view name) const;
    // Whether the user may run the behaviour's method on objects of cls. The rule that fits most
    // closely decides (the nearest class before "*", a named behaviour and method before "*"); of
    // equally close rules a refusal wins; without a rule the user's default. Unknown users may
    // nothing, administrators everything.
    bool IsGranted(std::wstring_view user, std::wstring_view cls, std::wstring_view behavior,
                   std::wstring_view method) const;
    bool IsDomainGranted(std::wstring_view user, std::wstring_view domain, std::wstring_view behavior,
                         std::wstring_view method) const;
    bool IsAdmin(std::wstring_view user) const;

    // --- Glossary, parameters, class overrides.
    std::span<const GlossaryTerm> Glossary() const { return m_terms; }
    // The term in the language, else the one for any language, else the English one, else any.
    std::optional<std::wstring> Term(std::int32_t number, std::uint16_t language = 0) const;
    // The same term without a copy; null where there is none. Valid as long as the model.
    const std::wstring* TermText(std::int32_t number, std::uint16_t language = 0) const;
    // Options of the platform's parameter file ("sort", "sortpart", "property").
    const std::map<std::wstring, std::wstring>& Options() const { return m_options; }
    std::optional<std::wstring> Option(std::wstring_view name) const;
    // Global parameters of the platform ("STRING_COMPARE_BY_NUMBER").
    const std::map<std::wstring, std::wstring>& GlobalParameters() const { return m_globals; }
    std::optional<std::wstring> GlobalParameter(std::wstring_view name) const;
    std::span<const ClassOverride> Overrides() const { return m_overrides; }
    // The class the application uses for base in that purpose; base itself when none is configured.
    std::wstring OverrideClass(std::wstring_view base, std::wstring_view purpose) const;
    // The same without a copy: a view of the configured class, or base itself.
    std::wstring_view OverrideClassView(std::wstring_view base, std::wstring_view purpose) const;

private:
    friend class ModelBuilder;
    Model();
    void Index();

    std::vector<ClassDef> m_classes;
    std::vector<LinkClassDef> m_links;
    std::vector<CompositeLinkTree> m_composites;
    std::vector<std::unique_ptr<UiDef>> m_windows;
    std::vector<UserDef> m_users;
    std::vector<GlossaryTerm> m_terms;
    // Keys keep their spelling; lookups fold case (see Option).
    std::map<std::wstring, std::wstring> m_options;
    std::map<std::wstring, std::wstring> m_globals;
    std::vector<ClassOverride> m_overrides;

    // Name keys (NameKey) to positions. A name is found under its key without making the key:
    // both sides are compared folded (A-Z as a-z), which is the order of the keys themselves.
    struct NameKeyLess {
        using is_transparent = void;
        static wchar_t Fold(wchar_t c) {
            return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
        }
        bool operator()(std::wstring_view a, std::wstring_view b) const {
            const std::size_t n = std::min(a.size(), b.size());
            for (std::size_t i = 0; i < n; ++i) {
                const wchar_t x = Fold(a[i]), y = Fold(b[i]);
                if (x != y) return x < y;
            }
            return a.size() < b.size();
        }
    };
    std::map<std::wstring, std::size_t, NameKeyLess> m_classIndex;
    std::map<std::wstring, std::size_t, NameKeyLess> m_linkIndex;
    // Terms by number (positions into m_terms, in the order of definition among equal numbers).
    std::vector<std::pair<std::int32_t, std::uint32_t>> m_termIndex;
};

}  // namespace kr::store
