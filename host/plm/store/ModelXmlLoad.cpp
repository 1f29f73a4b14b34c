// Reading the model file into a ModelBuilder, then building (which checks the whole).
#include <cstring>
#include <string>

#include "host/plm/store/ModelBuilder.h"
#include "host/plm/store/ModelXml.h"
#include "host/plm/store/StoreText.h"
#include "host/plm/store/XmlSupport.h"

namespace kr::store {
namespace {

// Element names are compared exactly, case included.
bool Is(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// How deep <step> and <node>/<item> may nest. Real models use a handful of levels; the reader (and
// everything after it that walks these trees) recurses once a level, so deeper files are refused.
constexpr int kMaxNesting = 100;

// Turns the parsed document into builder calls. Each section has its own method, which checks the
// shape of an element, reads its attributes and only then passes the definition to m_b. The first
// failure is returned at once through all callers, so a half-filled builder is never built. The
// reader keeps a reference to the source, which has to outlive it.
class ModelReader {
public:
    explicit ModelReader(const XmlSource& source) : m_src(source) {}

    // Sections are taken in the order of the file, so a link may be read before the classes it
    // names. References between sections are therefore left to Build, which runs once everything
    // has been read.
    Result<Model> Read(const pugi::xml_node& root) {
        if (auto s = m_src.CheckShape(root, {},
                                      {"classes", "links", "compositeTrees", "windows", "users", "glossary",
                                       "parameters", "overrides"});
            !s)
            return s;
        for (const pugi::xml_node& section : root.children()) {
            // children() also yields comments and other nodes that are not elements; they are
            // passed over here and in the loops below.
            if (section.type() != pugi::node_element) continue;
            Status s;
            if (Is(section, "classes"))
                s = Classes(section);
            else if (Is(section, "links"))
                s = Links(section);
            else if (Is(section, "compositeTrees"))
                s = Composites(section);
            else if (Is(section, "windows"))
                s = Windows(section);
            else if (Is(section, "users"))
                s = Users(section);
            else if (Is(section, "glossary"))
                s = Glossary(section);
            else if (Is(section, "parameters"))
                s = Parameters(section);
            else if (Is(section, "overrides"))
                s = Overrides(section);
            if (!s) return s;
        }
        return m_b.Build();
    }

private:
    Status TooDeep(const pugi::xml_node& node) const {
        return m_src.Error(node, std::string("<") + node.name() + "> nests deeper than " +
                                     std::to_string(kMaxNesting) + " levels");
    }

    // Tells the builder which element the following calls come from. It has to run before the
    // definition is added, and the position stays in force until the next call: steps and
    // behaviours, which set none of their own, go in under the last one set.
    ModelBuilder& At(const pugi::xml_node& node) { return m_b.At(m_src.Where(node)); }

    // A missing type means text. Empty is refused along with unknown names, since it is no type a
    // property can be declared with.
    Result<ValueType> Type(const pugi::xml_node& node) {
        auto name = XmlSource::Attr(node, "type");
        if (!name) return ValueType::Text;
        auto type = ValueTypeFromName(*name);
        if (!type || *type == ValueType::Empty)
            return m_src.Error(node, "unknown value type '" + ToUtf8(*name) + "'");
        return *type;
    }

    // <property> and <attribute>: name, display, type, internal.
    Status PropertyLike(const pugi::xml_node& node, auto&& add) {
        if (auto s = m_src.CheckShape(node, {"name", "display", "type", "internal"}, {}); !s) return s;
        auto name = m_src.Required(node, "name");
        if (!name) return name.status();
        auto type = Type(node);
        if (!type) return type.status();
        auto internal = m_src.Flag(node, "internal", false);
        if (!internal) return internal.status();
        At(node);
        // add is the caller's lambda around Property or Attribute, which take the same four
        // arguments in this order. It runs only after every attribute has been read without error.
        add(*name, *type, XmlSource::Attr(node, "display").value_or(L""), *internal);
        return {};
    }

    // Only collects the name and the methods and leaves the builder alone, so the same code serves
    // classes and links. A behaviour without methods is accepted and gives an empty list.
    Result<BehaviorDef> Behavior(const pugi::xml_node& node) {
        if (auto s = m_src.CheckShape(node, {"name"}, {"method"}); !s) return s;
        auto name = m_src.Required(node, "name");
        if (!name) return name.status();
        BehaviorDef def{*name, {}};
        for (const pugi::xml_node& m : node.children("method")) {
            if (auto s = m_src.CheckShape(m, {"name"}, {}); !s) return s;
            auto method = m_src.Required(m, "name");
            if (!method) return method.status();
            def.methods.push_back(*method);
        }
        return def;
    }

    Status Classes(const pugi::xml_node& section) {
        if (auto s = m_src.CheckShape(section, {}, {"class"}); !s) return s;
        for (const pugi::xml_node& node : section.children("class")) {
            if (auto s = m_src.CheckShape(node, {"name", "parent", "display"}, {"property", "behavior"}); !s)
                return s;
            auto name = m_src.Required(node, "name");
            if (!name) return name.status();
            At(node);
            // A class without a parent attribute is passed on with an empty parent name.
            auto cls = m_b.Class(*name, XmlSource::Attr(node, "parent").value_or(L""));
            cls.Display(XmlSource::Attr(node, "display").value_or(L""));
            for (const pugi::xml_node& child : node.children()) {
                if (child.type() != pugi::node_element) continue;
                if (Is(child, "property")) {
                    if (auto s = PropertyLike(child, [&](auto&&... a) { cls.Property(a...); }); !s) return s;
                } else {
                    // The shape check above lists property and behavior as the only children, so
                    // whatever is not a property is read as a behaviour.
                    auto behavior = Behavior(child);
                    if (!behavior) return behavior.status();
                    cls.Behavior(behavior->name, behavior->methods);
                }
            }
        }
        return {};
    }

    // Goes over the children of each link twice: first for the ends, since the builder wants both
    // when the link is created, then for attributes and behaviours. The ends may therefore stand
    // anywhere inside the element.
    Status Links(const pugi::xml_node& section) {
        if (auto s = m_src.CheckShape(section, {}, {"link"}); !s) return s;
        for (const pugi::xml_node& node : section.children("link")) {
            if (auto s = m_src.CheckShape(node, {"name", "display"}, {"end", "attribute", "behavior"}); !s)
                return s;
            auto name = m_src.Required(node, "name");
            if (!name) return name.status();
            // Index 0 is side A and index 1 is side B, whichever comes first in the file. An empty
            // slot shows that the side has not been seen yet.
            std::optional<LinkEndDef> ends[2];
            for (const pugi::xml_node& end : node.children("end")) {
                if (auto s = m_src.CheckShape(end, {"side", "class", "role", "display"}, {}); !s) return s;
                auto side = m_src.Required(end, "side");
                if (!side) return side.status();
                const int i = SameName(*side, L"A") ? 0 : SameName(*side, L"B") ? 1 : -1;
                if (i < 0) return m_src.Error(end, "the side of an end is A or B");
                // Without this test a second end for the same side would silently replace the
                // first.
                if (ends[i]) return m_src.Error(end, "end " + ToUtf8(*side) + " is given twice");
                auto cls = m_src.Required(end, "class");
                if (!cls) return cls.status();
                auto role = m_src.Required(end, "role");
                if (!role) return role.status();
                ends[i] = LinkEndDef{*cls, *role, XmlSource::Attr(end, "display").value_or(L"")};
            }
            if (!ends[0] || !ends[1])
                return m_src.Error(node, "link class " + ToUtf8(*name) + " needs ends A and B");
            // Set after the ends have been read, so that the link is added under its own position.
            At(node);
            auto link = m_b.Link(*name, *ends[0], *ends[1]);
            link.Display(XmlSource::Attr(node, "display").value_or(L""));
            // The second pass; end elements match neither branch and are skipped.
            for (const pugi::xml_node& child : node.children()) {
                if (child.type() != pugi::node_element) continue;
                if (Is(child, "attribute")) {
                    if (auto s = PropertyLike(child, [&](auto&&... a) { link.Attribute(a...); }); !s)
                        return s;
                } else if (Is(child, "behavior")) {
                    auto behavior = Behavior(child);
                    if (!behavior) return behavior.status();
                    link.Behavior(behavior->name, behavior->methods);
                }
            }
        }
        return {};
    }

    // Adds the steps below parent to the step handle it is given, then goes down into each one.
    // depth is the level of the children being read: the first steps under a compositeTree are
    // level 1, level 100 is still accepted, and a step at level 101 is refused before anything is
    // read from it.
    Status Steps(const pugi::xml_node& parent, ModelBuilder::StepRef step, int depth = 1) {
        for (const pugi::xml_node& node : parent.children("step")) {
            if (depth > kMaxNesting) return TooDeep(node);
            if (auto s = m_src.CheckShape(node, {"link", "repeat"}, {"step"}); !s) return s;
            auto link = m_src.Required(node, "link");
            if (!link) return link.status();
            auto repeat = m_src.Flag(node, "repeat", false);
            if (!repeat) return repeat.status();
            // The new step's handle becomes the parent for the next level, so the nesting in the
            // builder follows the nesting in the file.
            auto child = step.Step(*link);
            child.Repeat(*repeat);
            if (auto s = Steps(node, child, depth + 1); !s) return s;
        }
        return {};
    }

    Status Composites(const pugi::xml_node& section) {
        if (auto s = m_src.CheckShape(section, {}, {"compositeTree"}); !s) return s;
        for (const pugi::xml_node& node : section.children("compositeTree")) {
            if (auto s = m_src.CheckShape(node, {"name", "type", "root"}, {"step"}); !s) return s;
            auto name = m_src.Required(node, "name");
            if (!name) return name.status();
            auto type = m_src.Number(node, "type", 0, true);
            if (!type) return type.status();
            auto root = m_src.Required(node, "root");
            if (!root) return root.status();
            At(node);
            // The tree is created while the argument is evaluated, right after its position is
            // set; Steps then fills it through the returned handle.
            if (auto s = Steps(node, m_b.CompositeTree(*name, static_cast<std::int32_t>(*type), *root)); !s)
                return s;
        }
        return {};
    }

    // Reads nested node or item definitions, with element naming the one kind that belongs to the
    // window. Levels are counted as in Steps: 100 is accepted, 101 refused.
    Status UiChildren(const pugi::xml_node& parent, ModelBuilder::UiRef ui, const char* element,
                      int depth = 1) {
        for (const pugi::xml_node& node : parent.children()) {
            // A list also holds column elements at this level. They are skipped here and read by
            // Windows.
            if (node.type() != pugi::node_element || !Is(node, element)) continue;
            if (depth > kMaxNesting) return TooDeep(node);
            // The element's own name is the only child allowed, so nodes nest only in nodes and
            // items only in items.
            if (auto s = m_src.CheckShape(
                    node, {"name", "class", "link", "role", "label", "display", "subclasses", "placeholder"},
                    {element});
                !s)
                return s;
            auto name = m_src.Required(node, "name");
            if (!name) return name.status();
            auto subclasses = m_src.Flag(node, "subclasses", false);
            if (!subclasses) return subclasses.status();
            auto placeholder = m_src.Flag(node, "placeholder", false);
            if (!placeholder) return placeholder.status();
            At(node);
            // Nodes and items go through the same builder call. The class, link and role are
            // optional here and become empty names when absent.
            auto def = ui.Node(*name, XmlSource::Attr(node, "class").value_or(L""),
                               XmlSource::Attr(node, "link").value_or(L""),
                               XmlSource::Attr(node, "role").value_or(L""));
            def.Display(XmlSource::Attr(node, "display").value_or(L""))
                .Label(XmlSource::Attr(node, "label").value_or(L""))
                .Subclasses(*subclasses)
                .Placeholder(*placeholder);
            // Children are added once their parent has all its own settings, and through the
            // parent's handle.
            if (auto s = UiChildren(node, def, element, depth + 1); !s) return s;
        }
        return {};
    }

    Status Windows(const pugi::xml_node& section) {
        if (auto s = m_src.CheckShape(section, {}, {"tree", "list"}); !s) return s;
        for (const pugi::xml_node& node : section.children()) {
            if (node.type() != pugi::node_element) continue;
            const bool tree = Is(node, "tree");
            if (tree) {
                // Only a list may name a class of its own, and only a list may have columns.
                if (auto s = m_src.CheckShape(node, {"name", "display"}, {"node"}); !s) return s;
            } else if (auto s = m_src.CheckShape(node, {"name", "display", "class"}, {"item", "column"});
                       !s) {
                return s;
            }
            auto name = m_src.Required(node, "name");
            if (!name) return name.status();
            At(node);
            const std::wstring display = XmlSource::Attr(node, "display").value_or(L"");
            auto window = tree ? m_b.Tree(*name, display)
                               : m_b.List(*name, XmlSource::Attr(node, "class").value_or(L""), display);
            if (auto s = UiChildren(node, window, tree ? "node" : "item"); !s) return s;
            // Columns come after all items, whatever their order in the file; among themselves
            // they keep it. For a tree the loop finds nothing, as the shape check allows no column
            // there.
            for (const pugi::xml_node& column : node.children("column")) {
                if (auto s = m_src.CheckShape(column, {"property"}, {}); !s) return s;
                auto property = m_src.Required(column, "property");
                if (!property) return property.status();
                window.Column(*property);
            }
        }
        return {};
    }

    // Reads users with their rules. The rules are kept in file order, though the decision in
    // Model::IsGranted depends on how closely they fit and not on where they stand.
    Status Users(const pugi::xml_node& section) {
        if (auto s = m_src.CheckShape(section, {}, {"user"}); !s) return s;
        for (const pugi::xml_node& node : section.children("user")) {
            if (auto s = m_src.CheckShape(node, {"name", "display", "admin", "default"}, {"grant", "refuse"});
                !s)
                return s;
            auto name = m_src.Required(node, "name");
            if (!name) return name.status();
            auto admin = m_src.Flag(node, "admin", false);
            if (!admin) return admin.status();
            // A user without a default attribute may do whatever no rule refuses.
            bool granted = true;
            if (auto d = XmlSource::Attr(node, "default")) {
                if (SameName(*d, L"grant"))
                    granted = true;
                else if (SameName(*d, L"refuse"))
                    granted = false;
                else
                    return m_src.Error(node, "the default of a user is grant or refuse");
            }
            At(node);
            auto user = m_b.User(*name, XmlSource::Attr(node, "display").value_or(L""));
            user.Admin(*admin).Default(granted);
            for (const pugi::xml_node& rule : node.children()) {
                if (rule.type() != pugi::node_element) continue;
                if (auto s = m_src.CheckShape(rule, {"class", "domain", "behavior", "method"}, {}); !s)
                    return s;
                auto behavior = m_src.Required(rule, "behavior");
                if (!behavior) return behavior.status();
                auto method = m_src.Required(rule, "method");
                if (!method) return method.status();
                const auto cls = XmlSource::Attr(rule, "class");
                const auto domain = XmlSource::Attr(rule, "domain");
                // Moves the position from the user to the single rule, so that each rule is added
                // under its own line.
                At(rule);
                const bool grant = Is(rule, "grant");
                // Exactly one of class and domain has to be given; both together or neither ends
                // in the error below. The two kinds are judged apart, by IsGranted for classes and
                // by IsDomainGranted for domains.
                if (domain && !cls) {
                    if (grant)
                        user.GrantDomain(*domain, *behavior, *method);
                    else
                        user.RefuseDomain(*domain, *behavior, *method);
                } else if (cls && !domain) {
                    if (grant)
                        user.Grant(*cls, *behavior, *method);
                    else
                        user.Refuse(*cls, *behavior, *method);
                } else {
                    return m_src.Error(rule, "a rule names either a class or a domain");
                }
            }
        }
        return {};
    }

    Status Glossary(const pugi::xml_node& section) {
        if (auto s = m_src.CheckShape(section, {}, {"term"}); !s) return s;
        for (const pugi::xml_node& node : section.children("term")) {
            // The extra argument is passed for this element alone: a term carries its text as
            // content, not as an attribute.
            if (auto s = m_src.CheckShape(node, {"number", "lang"}, {}, true); !s) return s;
            auto number = m_src.Number(node, "number", 0, true);
            if (!number) return number.status();
            // A term without lang gets 0, the neutral language that TermText prefers when the
            // requested one is not there.
            auto lang = m_src.Number(node, "lang", 0);
            if (!lang) return lang.status();
            // Checked before the cast to 16 bits, which would otherwise drop the upper part:
            // 0x10409 would turn into 0x0409 and pass as English.
            if (*lang < 0 || *lang > 0xFFFF)
                return m_src.Error(node, "a language id is a number up to 0xFFFF");
            At(node);
            m_b.Term(static_cast<std::int32_t>(*number), XmlSource::Text(node),
                     static_cast<std::uint16_t>(*lang));
        }
        return {};
    }

    Status Parameters(const pugi::xml_node& section) {
        if (auto s = m_src.CheckShape(section, {}, {"option", "global"}); !s) return s;
        for (const pugi::xml_node& node : section.children()) {
            if (node.type() != pugi::node_element) continue;
            if (auto s = m_src.CheckShape(node, {"name", "value"}, {}); !s) return s;
            auto name = m_src.Required(node, "name");
            if (!name) return name.status();
            At(node);
            // A missing value is not an error; the parameter is stored with an empty text. Only
            // the name is required.
            const std::wstring value = XmlSource::Attr(node, "value").value_or(L"");
            if (Is(node, "option"))
                m_b.Option(*name, value);
            else
                m_b.GlobalParameter(*name, value);
        }
        return {};
    }

    // All three attributes are required, as an override without a base, a purpose or a class could
    // not be looked up or applied by OverrideClassView.
    Status Overrides(const pugi::xml_node& section) {
        if (auto s = m_src.CheckShape(section, {}, {"override"}); !s) return s;
        for (const pugi::xml_node& node : section.children("override")) {
            if (auto s = m_src.CheckShape(node, {"base", "purpose", "class"}, {}); !s) return s;
            auto base = m_src.Required(node, "base");
            if (!base) return base.status();
            auto purpose = m_src.Required(node, "purpose");
            if (!purpose) return purpose.status();
            auto cls = m_src.Required(node, "class");
            if (!cls) return cls.status();
            At(node);
            m_b.Override(*base, *purpose, *cls);
        }
        return {};
    }

    // Refers to the local source in ParseModelXml, which lives until Read has returned.
    const XmlSource& m_src;
    ModelBuilder m_b;
};

}  // namespace

// The source gets its own copies of the text and the name, so the caller's views are needed only
// during the call. Source and document both stay alive while the reader works, because the pugixml
// nodes it passes around are only handles into the document.
Result<Model> ParseModelXml(std::string_view xml, std::string_view sourceName) {
    XmlSource source{std::string(sourceName), std::string(xml)};
    pugi::xml_document doc;
    if (auto s = source.Parse(doc, "model"); !s) return s;
    return ModelReader(source).Read(doc.document_element());
}

// A file that cannot be read returns its status before any parsing. The path is passed on as the
// source name, so that messages about the content name the file too.
Result<Model> LoadModelFile(const std::string& path) {
    auto text = ReadTextFile(path);
    if (!text) return text.status();
    return ParseModelXml(*text, path);
}

}  // namespace kr::store
