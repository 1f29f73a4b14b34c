// Loading a product data file into a database (ProductData.h).
#include <cstring>
#include <unordered_map>

#include "host/plm/store/ProductData.h"
#include "host/plm/store/StoreText.h"
#include "host/plm/store/XmlSupport.h"

namespace kr::store {
namespace {

// Puts the elements of a parsed product data file into the database, checked against a model when
// one is given. Read walks the sections in a fixed order, because objects name states, links name
// objects and recycle-bin entries name both. The section methods turn each element into a record,
// hand it to the database and stop at the first failure. The functions after the class supply the
// text and hold one transaction round the whole walk, so the reader itself undoes nothing. It
// keeps no copies: database, source and model must outlive it.
class DataReader {
public:
    DataReader(Database& db, const XmlSource& source, const Model* model)
        : m_db(db), m_src(source), m_model(model) {}

    Status Read(const pugi::xml_node& root) {
        // The loop below asks for four names and would pass over an element with another name in
        // silence, so the shape is checked first.
        if (auto s = m_src.CheckShape(root, {}, {"states", "objects", "links", "recycleBin"}); !s) return s;
        // States before objects, objects before links, links before the recycle bin, whatever the
        // order of the sections in the file.
        for (const char* section : {"states", "objects", "links", "recycleBin"}) {
            // A section that is missing gives no rounds here, and one that occurs twice is read
            // both times, in file order.
            for (const pugi::xml_node& node : root.children(section)) {
                Status s;
                // The names are char pointers, so == would compare addresses and not the text.
                if (std::strcmp(section, "states") == 0)
                    s = States(node);
                else if (std::strcmp(section, "objects") == 0)
                    s = Objects(node);
                else if (std::strcmp(section, "links") == 0)
                    s = Links(node);
                else
                    s = Recycle(node);
                if (!s) return s;
            }
        }
        return {};
    }

private:
    // A failure of the database, said at the element that caused it.
    Status At(const pugi::xml_node& node, const Status& s) const {
        return Status(s.code() == Code::Malformed ? Code::Malformed : s.code(),
                      m_src.Where(node) + ": " + s.message());
    }

    // The attribute must be present, since its text is taken without a test; callers look for it
    // with node.attribute first.
    Result<Date> DateAttr(const pugi::xml_node& node, const char* name) const {
        auto text = XmlSource::Attr(node, name);
        auto value = ParseValue(ValueType::Date, *text);
        if (!value)
            return m_src.Error(node, "attribute '" + std::string(name) + "': " + value.status().message());
        return *value->date();
    }

    // An optional identity that is absent comes back as 0, which is kNoId, so callers can store
    // the result without a further test.
    Result<Id> IdAttr(const pugi::xml_node& node, const char* name, bool required) const {
        auto n = m_src.Number(node, name, 0, required);
        if (!n) return n.status();
        // The range is tested on the wide number, before the cast could wrap it: 4294967294 is the
        // last identity accepted, and 4294967295, the marker value, is refused. A written 0 passes
        // only where the identity is optional.
        if (*n < 0 || *n > static_cast<std::int64_t>(kMaxId) || (required && *n == 0))
            return m_src.Error(node, "attribute '" + std::string(name) + "' is not an identity");
        return static_cast<Id>(*n);
    }

    // <property> children; definedType gives the model's type of a name (null: undefined).
    Result<std::vector<Property>> Properties(const pugi::xml_node& owner, auto&& definedType) const {
        std::vector<Property> properties;
        for (const pugi::xml_node& node : owner.children("property")) {
            if (auto s = m_src.CheckShape(node, {"name", "type"}, {}, true); !s) return s;
            auto name = m_src.Required(node, "name");
            if (!name) return name.status();
            ValueType type = ValueType::Text;
            // The callbacks use m_model without a test, so definedType may be called only when
            // there is a model.
            const PropertyDef* def = m_model ? definedType(*name) : nullptr;
            if (m_model && !def)
                return m_src.Error(node, "the model defines no property '" + ToUtf8(*name) + "' here");
            if (def) type = def->type;
            // A type given in the file wins over the one the model defines. Without a model, 12.5
            // with type="real" is parsed as a real, and without the attribute it stays the text
            // "12.5".
            if (auto typeName = XmlSource::Attr(node, "type")) {
                auto t = ValueTypeFromName(*typeName);
                if (!t) return m_src.Error(node, t.status().message());
                type = *t;
            }
            auto value = ParseValue(type, XmlSource::Text(node));
            if (!value)
                return m_src.Error(node, "property '" + ToUtf8(*name) + "': " + value.status().message());
            properties.push_back({def ? def->name : *name, std::move(*value)});
        }
        return properties;
    }

    // A state is defined under the number given in the file. A missing display name is stored as
    // an empty one.
    Status States(const pugi::xml_node& section) {
        if (auto s = m_src.CheckShape(section, {}, {"state"}); !s) return s;
        for (const pugi::xml_node& node : section.children("state")) {
            if (auto s = m_src.CheckShape(node, {"id", "name", "display"}, {}); !s) return s;
            auto id = m_src.Number(node, "id", 0, true);
            if (!id) return id.status();
            auto name = m_src.Required(node, "name");
            if (!name) return name.status();
            const LifecycleState state{static_cast<std::int32_t>(*id), *name,
                                       XmlSource::Attr(node, "display").value_or(L"")};
            if (auto s = m_db.DefineState(state); !s) return At(node, s);
        }
        return {};
    }

    // The class is settled before the properties, because the model looks a property up by the
    // class of its object. Nothing is stored until the whole element has been read.
    Status Objects(const pugi::xml_node& section) {
        if (auto s = m_src.CheckShape(section, {}, {"object"}); !s) return s;
        for (const pugi::xml_node& node : section.children("object")) {
            if (auto s = m_src.CheckShape(
                    node, {"id", "class", "state", "revision", "isolated", "created", "modified"},
                    {"property"});
                !s)
                return s;
            NewObject object;
            auto id = IdAttr(node, "id", true);
            if (!id) return id.status();
            object.id = *id;
            auto cls = m_src.Required(node, "class");
            if (!cls) return cls.status();
            object.className = *cls;
            // From here on the class name is in the model's spelling, which is also the one the
            // property lookup below uses.
            if (m_model) {
                const ClassDef* def = m_model->FindClass(*cls);
                if (!def) return m_src.Error(node, "the model has no class '" + ToUtf8(*cls) + "'");
                object.className = def->name;
            }
            // An empty state name means that the object has no lifecycle state.
            object.state = XmlSource::Attr(node, "state").value_or(L"");
            auto revision = m_src.Number(node, "revision", 1);
            if (!revision) return revision.status();
            object.revision = static_cast<std::int32_t>(*revision);
            auto isolated = m_src.Flag(node, "isolated", false);
            if (!isolated) return isolated.status();
            object.isolatedRevision = *isolated;
            // A date that is absent stays unset, and the database then takes the current time.
            for (const char* name : {"created", "modified"}) {
                if (!node.attribute(name)) continue;
                auto date = DateAttr(node, name);
                if (!date) return date.status();
                (std::strcmp(name, "created") == 0 ? object.created : object.modified) = *date;
            }
            // The callback reads object.className when it is called, so the name must have its
            // final value by now.
            auto properties = Properties(
                node, [&](std::wstring_view p) { return m_model->FindProperty(object.className, p); });
            if (!properties) return properties.status();
            object.properties = std::move(*properties);
            if (auto made = m_db.CreateObject(object); !made) return At(node, made.status());
        }
        return {};
    }

    // The identity of a link may be left out, and the database then gives the next free one; both
    // ends must be named. With a model, the ends are checked before the database sees the link.
    Status Links(const pugi::xml_node& section) {
        if (auto s = m_src.CheckShape(section, {}, {"link"}); !s) return s;
        for (const pugi::xml_node& node : section.children("link")) {
            if (auto s = m_src.CheckShape(
                    node, {"id", "class", "a", "b", "roleA", "roleB", "order", "created", "modified"},
                    {"property"});
                !s)
                return s;
            NewLink link;
            auto id = IdAttr(node, "id", false);
            if (!id) return id.status();
            link.id = *id;
            auto cls = m_src.Required(node, "class");
            if (!cls) return cls.status();
            link.linkClass = *cls;
            auto a = IdAttr(node, "a", true);
            if (!a) return a.status();
            auto b = IdAttr(node, "b", true);
            if (!b) return b.status();
            link.a = *a;
            link.b = *b;
            // Stays null without a model, so the roles below have no default and a missing one is
            // refused.
            const LinkClassDef* def = nullptr;
            if (m_model) {
                def = m_model->FindLinkClass(*cls);
                if (!def) return m_src.Error(node, "the model has no link class '" + ToUtf8(*cls) + "'");
                link.linkClass = def->name;
                if (auto s = CheckEnds(node, *def, link.a, link.b); !s) return s;
            }
            link.roleA = XmlSource::Attr(node, "roleA").value_or(def ? def->a.role : L"");
            link.roleB = XmlSource::Attr(node, "roleB").value_or(def ? def->b.role : L"");
            if (link.roleA.empty() || link.roleB.empty())
                return m_src.Error(node, "a link needs roleA and roleB");
            // An absent order must stay unset and not become 0: unset puts the link after those
            // that already leave object a, while 0 is a position like any other.
            if (node.attribute("order")) {
                auto order = m_src.Number(node, "order", 0);
                if (!order) return order.status();
                link.order = *order;
            }
            for (const char* name : {"created", "modified"}) {
                if (!node.attribute(name)) continue;
                auto date = DateAttr(node, name);
                if (!date) return date.status();
                (std::strcmp(name, "created") == 0 ? link.created : link.modified) = *date;
            }
            auto properties = Properties(
                node, [&](std::wstring_view p) { return m_model->FindAttribute(link.linkClass, p); });
            if (!properties) return properties.status();
            link.attributes = std::move(*properties);
            if (auto made = m_db.CreateLink(link); !made) return At(node, made.status());
        }
        return {};
    }

    // Looks the ends up in the database, not in the file, so a link may also join objects that
    // were there before the load. The message tells which end does not fit.
    Status CheckEnds(const pugi::xml_node& node, const LinkClassDef& def, Id a, Id b) const {
        for (const auto& [id, end] : {std::pair{a, &def.a}, std::pair{b, &def.b}}) {
            auto object = m_db.GetObject(id);
            if (!object) return At(node, object.status());
            // The class of the end comes first and that of the object second; exchanged, the test
            // would accept base classes in place of derived ones.
            if (!m_model->IsDescendentOrSelfClass(end->className, object->className))
                return m_src.Error(node, "object " + std::to_string(id) + " of class " +
                                             ToUtf8(object->className) + " cannot be at end " +
                                             (end == &def.a ? "A" : "B") + " of " + ToUtf8(def.name));
        }
        return {};
    }

    // Objects and links are first stored as live ones, and this step then deletes them again. For
    // object="40" link="140", object 40 goes to the bin with link 140 as the place it hung;
    // without a link attribute, kNoId says that it hung by none.
    Status Recycle(const pugi::xml_node& section) {
        if (auto s = m_src.CheckShape(section, {}, {"entry"}); !s) return s;
        for (const pugi::xml_node& node : section.children("entry")) {
            if (auto s = m_src.CheckShape(node, {"object", "link", "by"}, {}); !s) return s;
            auto object = IdAttr(node, "object", true);
            if (!object) return object.status();
            auto link = IdAttr(node, "link", false);
            if (!link) return link.status();
            const std::wstring by = XmlSource::Attr(node, "by").value_or(L"");
            if (auto entry = m_db.DeleteToRecycleBin(*object, *link, by); !entry)
                return At(node, entry.status());
        }
        return {};
    }

    Database& m_db;
    const XmlSource& m_src;
    // Null when the file is read without a model; names are then stored as the file spells them.
    const Model* m_model;
};

}  // namespace

// The text is parsed before the transaction is opened, so XML that cannot be parsed never reaches
// the database. A fault found later returns before Commit, and nothing of the file is kept.
Status ParseProductData(Database& db, std::string_view xml, std::string_view sourceName, const Model* model) {
    XmlSource source{std::string(sourceName), std::string(xml)};
    pugi::xml_document doc;
    if (auto s = source.Parse(doc, "productData"); !s) return s;
    Transaction tx(db);
    if (!tx.status()) return tx.status();
    if (auto s = DataReader(db, source, model).Read(doc.document_element()); !s) return s;
    return tx.Commit();
}

// The path also serves as the source name, which is how messages come to name the file.
Status LoadProductData(Database& db, const std::string& path, const Model* model) {
    auto text = ReadTextFile(path);
    if (!text) return text.status();
    return ParseProductData(db, *text, path, model);
}

}  // namespace kr::store
