// The checks a model passes before it is handed out: everything it names exists, names are
// unique, the class hierarchy has no cycle, and window definitions fit their link classes.
#include <set>

#include "host/plm/store/ModelBuilder.h"
#include "host/plm/store/StoreText.h"

namespace kr::store {
namespace {

// Checks a finished model and returns the first fault as a Malformed status, with the origin in
// front where one is known. ModelBuilder::Check runs one function per kind of definition, and a
// failed one ends the run. The order matters: CheckClasses fills the set of names that CheckLinks
// goes on using, and windows are tested against links whose classes and roles have already passed.
// Nested steps and window definitions are followed by recursion. The model is only read, so a
// failure leaves it as it was.
std::string Quote(std::wstring_view name) { return "'" + ToUtf8(name) + "'"; }

Status Bad(const std::string& origin, const std::string& message) {
    return Status(Code::Malformed, origin.empty() ? message : origin + ": " + message);
}

// Remembers names and tells a second use of one.
class UniqueNames {
public:
    // Two names count as the same when NameKey gives the same key for both. The insertion reports
    // false for a key already there, so lookup and recording are one step.
    bool Add(std::wstring_view name) { return m_keys.insert(NameKey(name)).second; }

private:
    std::set<std::wstring> m_keys;
};

// Serves class properties and link attributes alike; owner is ready-made text for the messages.
// Names are compared within this one list, so a property that repeats an inherited name is not
// reported here.
Status CheckProperties(const std::vector<PropertyDef>& properties, const std::string& owner) {
    UniqueNames names;
    for (const PropertyDef& p : properties) {
        if (p.name.empty()) return Bad(p.origin, "a property of " + owner + " has no name");
        // Reading the first character relies on the test for an empty name above.
        if (p.name.front() == L'*')
            return Bad(p.origin, "property " + Quote(p.name) + " of " + owner +
                                     ": names starting with '*' are transient and cannot be defined");
        if (!names.Add(p.name))
            return Bad(p.origin, "property " + Quote(p.name) + " of " + owner + " is defined twice");
        if (p.type == ValueType::Empty)
            return Bad(p.origin, "property " + Quote(p.name) + " of " + owner + " needs a value type");
    }
    return {};
}

// The origin is passed in because behaviours have none; it is that of the class or link class. A
// behaviour with no methods passes.
Status CheckBehaviors(const std::vector<BehaviorDef>& behaviors, const std::string& owner,
                      const std::string& origin) {
    UniqueNames names;
    for (const BehaviorDef& b : behaviors) {
        if (b.name.empty()) return Bad(origin, "a behaviour of " + owner + " has no name");
        if (!names.Add(b.name))
            return Bad(origin, "behaviour " + Quote(b.name) + " of " + owner + " is defined twice");
        // A fresh set for each behaviour, so two behaviours of one owner may have methods of the
        // same name.
        UniqueNames methods;
        for (const std::wstring& m : b.methods) {
            if (m.empty())
                return Bad(origin, "a method of " + Quote(b.name) + " of " + owner + " has no name");
            if (!methods.Add(m))
                return Bad(origin, "method " + Quote(m) + " of " + Quote(b.name) + " of " + owner +
                                       " is defined twice");
        }
    }
    return {};
}

// Leaves the class names in names for CheckLinks, so it has to run first.
Status CheckClasses(const Model& model, UniqueNames& names) {
    for (const ClassDef& c : model.Classes()) {
        if (c.name.empty()) return Bad(c.origin, "a class has no name");
        // CheckUsers accepts '*' in a rule without looking up a class, so a class of that name
        // could not be told apart from it.
        if (c.name == L"*") return Bad(c.origin, "'*' cannot name a class");
        if (!names.Add(c.name)) return Bad(c.origin, "class " + Quote(c.name) + " is defined twice");
        // The search covers the whole model, so the order in which base and derived classes were
        // added does not matter.
        if (!c.parent.empty() && !model.FindClass(c.parent))
            return Bad(c.origin, "class " + Quote(c.name) + " derives from unknown class " + Quote(c.parent));
        if (auto s = CheckProperties(c.properties, "class " + Quote(c.name)); !s) return s;
        if (auto s = CheckBehaviors(c.behaviors, "class " + Quote(c.name), c.origin); !s) return s;
    }
    // A cycle shows as a chain longer than the number of classes.
    for (const ClassDef& c : model.Classes()) {
        std::size_t steps = 0;
        // Runs after the loop above has found every parent, so the walk ends only at a class
        // without one. Among n classes a sound chain takes at most n - 1 steps. With A deriving
        // from B and B from A, the count reaches 3 for 2 classes and the model is refused.
        for (const ClassDef* p = &c; p && !p->parent.empty(); p = model.FindClass(p->parent))
            if (++steps > model.Classes().size())
                return Bad(c.origin, "class " + Quote(c.name) + " derives from itself");
    }
    return {};
}

Status CheckLinks(const Model& model, UniqueNames& names) {
    for (const LinkClassDef& l : model.LinkClasses()) {
        const std::string what = "link class " + Quote(l.name);
        if (l.name.empty()) return Bad(l.origin, "a link class has no name");
        // The set already holds the class names, so a link class named like a class is refused as
        // well.
        if (!names.Add(l.name))
            return Bad(l.origin, Quote(l.name) + " is defined twice (as a class or link class)");
        // Loops over pointers to the two ends themselves, so that comparing addresses tells which
        // side to name in the message.
        for (const LinkEndDef* end : {&l.a, &l.b}) {
            const char* side = end == &l.a ? "A" : "B";
            if (!model.FindClass(end->className))
                return Bad(l.origin, what + ": end " + side + " has unknown class " + Quote(end->className));
            if (end->role.empty()) return Bad(l.origin, what + ": end " + side + " has no role");
        }
        // A window definition picks its end of the link by role, which would be ambiguous if both
        // ends had the same one.
        if (SameName(l.a.role, l.b.role))
            return Bad(l.origin, what + ": both ends have the role " + Quote(l.a.role));
        if (auto s = CheckProperties(l.attributes, what); !s) return s;
        if (auto s = CheckBehaviors(l.behaviors, what, l.origin); !s) return s;
    }
    return {};
}

// Follows the nested steps depth first; a step without further steps ends the recursion. The tree
// is passed along because steps have neither name nor origin to report. Only the existence of the
// link classes is tested, not whether one step's ends fit the next.
Status CheckSteps(const Model& model, const std::vector<CompositeStep>& steps,
                  const CompositeLinkTree& tree) {
    for (const CompositeStep& step : steps) {
        if (!model.FindLinkClass(step.linkClass))
            return Bad(tree.origin, "composite link tree " + Quote(tree.name) +
                                        " follows unknown link class " + Quote(step.linkClass));
        if (auto s = CheckSteps(model, step.steps, tree); !s) return s;
    }
    return {};
}

Status CheckComposites(const Model& model) {
    // A separate set, so a composite link tree may have the same name as a class or a link class.
    UniqueNames names;
    for (const CompositeLinkTree& t : model.CompositeTrees()) {
        if (t.name.empty()) return Bad(t.origin, "a composite link tree has no name");
        if (!names.Add(t.name))
            return Bad(t.origin, "composite link tree " + Quote(t.name) + " is defined twice");
        if (!model.FindClass(t.rootClass))
            return Bad(t.origin, "composite link tree " + Quote(t.name) + " has unknown root class " +
                                     Quote(t.rootClass));
        if (auto s = CheckSteps(model, t.steps, t); !s) return s;
    }
    return {};
}

// The class of the objects a definition's children hang from: its own, or for a placeholder that
// of the nearest definition above that shows stored objects.
const UiDef* StoredAncestor(const UiDef* def) {
    // Climbs past placeholders and definitions without a class, as neither tells which stored
    // objects are shown. With an item below a placeholder in a list of class Part, the climb
    // passes the placeholder and returns the list.
    while (def && (def->placeholder || def->className.empty())) {
        // The window is the top, so the climb ends here. Without a class the answer is null, and
        // CheckUiDef then skips the test of the far end.
        if (def->kind == UiKind::Tree || def->kind == UiKind::List)
            return def->className.empty() ? nullptr : def;
        def = def->parent;
    }
    return def;
}

// Checks one definition and then everything below it. The set of names is shared by the whole
// window, so two definitions in different branches cannot have the same name either.
Status CheckUiDef(const Model& model, const UiDef& def, UniqueNames& names) {
    const std::string what = "definition " + Quote(def.name) + " of window " + Quote(def.Window().name);
    if (def.name.empty())
        return Bad(def.origin, "a definition in window " + Quote(def.Window().name) + " has no name");
    if (!names.Add(def.name)) return Bad(def.origin, what + " is defined twice");
    if (!def.className.empty() && !model.FindClass(def.className))
        return Bad(def.origin, what + " shows unknown class " + Quote(def.className));
    if (def.placeholder && def.className.empty())
        return Bad(def.origin, what + " is a placeholder and needs the class of its transient object");
    // The label can be looked up only when the class is known; a definition without a class keeps
    // its label unchecked.
    if (!def.labelProperty.empty() && !def.className.empty() &&
        !model.FindProperty(def.className, def.labelProperty))
        return Bad(def.origin, what + ": class " + Quote(def.className) + " has no property " +
                                   Quote(def.labelProperty) + " to show as its label");
    if (!def.linkClass.empty() || !def.role.empty()) {
        // With no link class given, the role is certain to be set, and the link is searched by
        // class and role instead.
        const LinkClassDef* link = def.linkClass.empty()
                                       ? model.FindLinkByClassAndRole(def.className, def.role)
                                       : model.FindLinkClass(def.linkClass);
        if (!link)
            return Bad(def.origin,
                       what + (def.linkClass.empty()
                                   ? " names no link class, and none has the role " + Quote(def.role)
                                   : " hangs by unknown link class " + Quote(def.linkClass)));
        const auto end = Model::EndOfRole(*link, def.role);
        if (!end)
            return Bad(def.origin,
                       what + ": link class " + Quote(link->name) + " has no role " + Quote(def.role));
        // The role names the end that this definition's objects take; the other end belongs to the
        // objects above. In the header's example DrawingNode has the role DrawingInPart, so own is
        // the drawing end and other is the Part end, matching PartNode.
        const LinkEndDef& own = *end == End::A ? link->a : link->b;
        const LinkEndDef& other = *end == End::A ? link->b : link->a;
        // The class shown must be the class of its link end or one derived from it. A definition
        // without a class takes whatever the link brings.
        if (!def.className.empty() && !model.IsDescendentOrSelfClass(own.className, def.className))
            return Bad(def.origin, what + ": class " + Quote(def.className) + " cannot take role " +
                                       Quote(def.role) + " of link class " + Quote(link->name));
        if (const UiDef* from = StoredAncestor(def.parent)) {
            // A list is shown for objects of its class and of classes derived from it.
            const bool subclasses = from->subclasses || from->kind == UiKind::List;
            // The class above fits when it is the link end's class or derives from it. If derived
            // objects are shown too, the reverse also fits: a node for Item with subclasses on can
            // hold a link whose end is Part, where Part derives from Item, because some of its
            // objects may be Parts.
            const bool fits = model.IsDescendentOrSelfClass(other.className, from->className) ||
                              (subclasses && model.IsDescendentOrSelfClass(from->className, other.className));
            if (!fits)
                return Bad(def.origin, what + ": objects of " + Quote(from->className) +
                                           " cannot be at the other end of link class " + Quote(link->name));
        }
    }
    // Children come after their parent has passed, so a fault in an outer definition is reported
    // before those inside it.
    for (const auto& child : def.children)
        if (auto s = CheckUiDef(model, *child, names); !s) return s;
    return {};
}

Status CheckWindows(const Model& model) {
    UniqueNames windows;
    for (const UiDef* w : model.Windows()) {
        if (w->name.empty()) return Bad(w->origin, "a window has no name");
        if (!windows.Add(w->name)) return Bad(w->origin, "window " + Quote(w->name) + " is defined twice");
        // The class is optional here, since a tree is built without one and a list may leave it
        // out.
        if (!w->className.empty() && !model.FindClass(w->className))
            return Bad(w->origin,
                       "window " + Quote(w->name) + " belongs to unknown class " + Quote(w->className));
        // New for each window, so different windows may use the same definition names.
        UniqueNames defs;
        for (const auto& child : w->children)
            if (auto s = CheckUiDef(model, *child, defs); !s) return s;
    }
    return {};
}

Status CheckUsers(const Model& model) {
    UniqueNames names;
    for (const UserDef& u : model.Users()) {
        if (u.name.empty()) return Bad(u.origin, "a user has no name");
        if (!names.Add(u.name)) return Bad(u.origin, "user " + Quote(u.name) + " is defined twice");
        for (const RightRule& r : u.rules) {
            const std::string what = "a rule of user " + Quote(u.name);
            // The two tests are equal when both fields are empty or both are filled, and either
            // case is refused; exactly one must be set. The domain itself is not looked up.
            if (r.className.empty() == r.domain.empty())
                return Bad(r.origin, what + " needs either a class or a domain");
            // A rule may name a class, a link class, or '*', which has no definition to find.
            if (!r.className.empty() && r.className != L"*" && !model.FindClass(r.className) &&
                !model.FindLinkClass(r.className))
                return Bad(r.origin, what + " names unknown class " + Quote(r.className));
            if (r.behavior.empty() || r.method.empty())
                return Bad(r.origin, what + " needs a behaviour and a method");
        }
    }
    return {};
}

Status CheckOverrides(const Model& model) {
    for (const ClassOverride& o : model.Overrides()) {
        // Overrides are reported without an origin. Only the class to be used is looked up; base
        // class and purpose just have to be filled in.
        if (o.baseClass.empty() || o.purpose.empty())
            return Status(Code::Malformed, "a class override needs a base class and a purpose");
        if (!model.FindClass(o.className))
            return Status(Code::Malformed, "the class override for " + Quote(o.baseClass) +
                                               " names unknown class " + Quote(o.className));
    }
    return {};
}

}  // namespace

Status ModelBuilder::Check(const Model& model) {
    UniqueNames names;  // classes and link classes share one name space
    // Must stay ahead of CheckLinks, which finds clashes with class names only because this call
    // has put them into the set.
    if (auto s = CheckClasses(model, names); !s) return s;
    if (auto s = CheckLinks(model, names); !s) return s;
    if (auto s = CheckComposites(model); !s) return s;
    if (auto s = CheckWindows(model); !s) return s;
    if (auto s = CheckUsers(model); !s) return s;
    return CheckOverrides(model);
}

}  // namespace kr::store
