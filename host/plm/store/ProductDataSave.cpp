// Writing a database in the product data file's shape (ProductData.h).
#include "host/plm/store/ProductData.h"
#include "host/plm/store/StoreText.h"
#include "host/plm/store/XmlSupport.h"

namespace kr::store {
namespace {

// XML 1.0 carries no other control characters, not even as references.
bool XmlSafe(std::wstring_view text) {
    // A tab (0x09) passes, for example, while a vertical tab (0x0B) makes the whole text unfit.
    // The last two values are no characters in XML either, though they lie far above the control
    // range.
    for (wchar_t c : text)
        if ((c < 0x20 && c != L'\t' && c != L'\n' && c != L'\r') || c == 0xFFFE || c == 0xFFFF) return false;
    return true;
}

// Serves objects and links alike, since both take their identities from one space. Recycled owners
// are included, because they are written too. On a failure the nodes added so far stay in the
// document, which the caller then drops.
Status WriteProperties(pugi::xml_node parent, const Database& db, Id owner) {
    auto properties = db.GetProperties(owner, Visibility::WithRecycled);
    if (!properties) return properties.status();
    for (const Property& p : *properties) {
        const std::wstring text = FormatValue(p.value);
        if (!XmlSafe(text) || !XmlSafe(p.name))
            return Status(Code::InvalidArgument, "property '" + ToUtf8(p.name) + "' of " +
                                                     std::to_string(owner) +
                                                     " holds characters an XML file cannot carry");
        auto node = parent.append_child("property");
        SetAttr(node, "name", p.name);
        if (p.value.type() != ValueType::Text) SetAttr(node, "type", ValueTypeName(p.value.type()));
        if (!text.empty()) node.text().set(ToUtf8(text).c_str());
    }
    return {};
}

// The owner serves only the message. The views point into the caller's record and are not kept.
Status CheckNames(std::initializer_list<std::wstring_view> names, Id owner) {
    for (std::wstring_view n : names)
        if (!XmlSafe(n))
            return Status(Code::InvalidArgument, "a name of " + std::to_string(owner) +
                                                     " holds characters an XML file cannot carry");
    return {};
}

}  // namespace

// Builds the whole document in memory, so a failure at any step gives a status and never a partial
// text. Identities are written as they are, because links and recycle-bin entries refer to objects
// by them.
Result<std::string> ProductDataToXml(const Database& db) {
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("UTF-8");
    auto root = doc.append_child("productData");

    auto states = db.States();
    if (!states) return states.status();
    auto statesNode = root.append_child("states");
    for (const LifecycleState& s : *states) {
        // States have numbers of their own outside the identity space, so 0, the identity for
        // none, is passed as owner.
        if (auto c = CheckNames({s.name, s.displayName}, 0); !c) return c;
        auto node = statesNode.append_child("state");
        node.append_attribute("id").set_value(s.id);
        SetAttr(node, "name", s.name);
        SetAttrIf(node, "display", s.displayName);
    }

    // Deleted objects are written among the live ones; the entries at the end of the file tell the
    // loader which to delete again.
    auto ids = db.AllObjects(Visibility::WithRecycled);
    if (!ids) return ids.status();
    auto objects = root.append_child("objects");
    for (Id id : *ids) {
        auto object = db.GetObject(id, Visibility::WithRecycled);
        if (!object) return object.status();
        if (auto c = CheckNames({object->className}, id); !c) return c;
        auto node = objects.append_child("object");
        node.append_attribute("id").set_value(id);
        SetAttr(node, "class", object->className);
        // The state is written by name, as the loader looks for it; without the attribute the
        // object is loaded with no state.
        if (object->state) SetAttr(node, "state", object->state->name);
        // Left out where the loader's default gives the same: revision 1 and not isolated.
        // Revision 3 is written as revision="3".
        if (object->revision != 1) node.append_attribute("revision").set_value(object->revision);
        if (object->isolatedRevision) node.append_attribute("isolated").set_value("yes");
        // Both dates are written every time, since the loader would put the time of loading in
        // place of a missing one.
        SetAttr(node, "created", FormatValue(object->created));
        SetAttr(node, "modified", FormatValue(object->modified));
        if (auto s = WriteProperties(node, db, id); !s) return s;
    }

    // A query with no field set matches every link. The visibility must be widened from its
    // default, or the links by which deleted objects hung would be missing while the entries below
    // still name them.
    LinkQuery all;
    all.visibility = Visibility::WithRecycled;
    auto links = db.FindLinks(all);
    if (!links) return links.status();
    auto linksNode = root.append_child("links");
    for (const LinkRecord& l : *links) {
        if (auto c = CheckNames({l.linkClass, l.roleA, l.roleB}, l.id); !c) return c;
        auto node = linksNode.append_child("link");
        node.append_attribute("id").set_value(l.id);
        SetAttr(node, "class", l.linkClass);
        node.append_attribute("a").set_value(l.a);
        node.append_attribute("b").set_value(l.b);
        SetAttr(node, "roleA", l.roleA);
        SetAttr(node, "roleB", l.roleB);
        // Written even when it is 0, because a link without an order is loaded behind those that
        // already leave its object a.
        node.append_attribute("order").set_value(static_cast<long long>(l.order));
        SetAttr(node, "created", FormatValue(l.created));
        SetAttr(node, "modified", FormatValue(l.modified));
        if (auto s = WriteProperties(node, db, l.id); !s) return s;
    }

    auto entries = db.RecycleBin();
    if (!entries) return entries.status();
    auto bin = root.append_child("recycleBin");
    for (const RecycleEntry& e : *entries) {
        // Only the name of the deleter is checked, as it is the one free text an entry writes.
        if (auto c = CheckNames({e.deletedBy}, e.id); !c) return c;
        auto node = bin.append_child("entry");
        node.append_attribute("object").set_value(e.object);
        // A place whose link was erased since cannot be written back.
        if (e.link != kNoId && !e.linkClass.empty()) node.append_attribute("link").set_value(e.link);
        SetAttrIf(node, "by", e.deletedBy);
    }
    return ToXmlText(doc);
}

// The text is complete before the file is touched, so a database that cannot be written as XML
// leaves an existing file as it was.
Status SaveProductData(const Database& db, const std::string& path) {
    auto xml = ProductDataToXml(db);
    if (!xml) return xml.status();
    return ReplaceFile(path, *xml);
}

}  // namespace kr::store
