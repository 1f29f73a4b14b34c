// Writing a model in the model file's shape (ModelXml.h).
#include <cstdio>

#include "host/plm/store/ModelXml.h"
#include "host/plm/store/StoreText.h"
#include "host/plm/store/XmlSupport.h"

namespace kr::store {
namespace {

// Writes nothing for "no", because the reader takes a missing flag as false. The node is passed by
// value, but it is a handle, so the attribute lands in the document.
void Flag(pugi::xml_node node, const char* name, bool on) {
    if (on) node.append_attribute(name).set_value("yes");
}

void WriteProperty(pugi::xml_node parent, const char* element, const PropertyDef& p) {
    auto node = parent.append_child(element);
    SetAttr(node, "name", p.name);
    SetAttrIf(node, "display", p.displayName);
    // Text is the type the reader assumes when the attribute is missing, so only other types are
    // written.
    if (p.type != ValueType::Text) SetAttr(node, "type", ValueTypeName(p.type));
    Flag(node, "internal", p.internal);
}

// A behaviour without methods becomes an empty element, which the reader accepts.
void WriteBehaviors(pugi::xml_node parent, const std::vector<BehaviorDef>& behaviors) {
    for (const BehaviorDef& b : behaviors) {
        auto node = parent.append_child("behavior");
        SetAttr(node, "name", b.name);
        for (const std::wstring& m : b.methods) SetAttr(node.append_child("method"), "name", m);
    }
}

// Writes each step before the ones below it and keeps their order; a step with an empty list ends
// the recursion.
void WriteSteps(pugi::xml_node parent, const std::vector<CompositeStep>& steps) {
    for (const CompositeStep& step : steps) {
        auto node = parent.append_child("step");
        SetAttr(node, "link", step.linkClass);
        Flag(node, "repeat", step.repeat);
        WriteSteps(node, step.steps);
    }
}

// Mirrors UiChildren in the reader: optional names are written only when set, and the nesting of
// elements follows the children of the definition.
void WriteUiChildren(pugi::xml_node parent, const UiDef& def) {
    for (const auto& child : def.children) {
        auto node = parent.append_child(child->kind == UiKind::Item ? "item" : "node");
        SetAttr(node, "name", child->name);
        SetAttrIf(node, "class", child->className);
        SetAttrIf(node, "link", child->linkClass);
        SetAttrIf(node, "role", child->role);
        SetAttrIf(node, "label", child->labelProperty);
        SetAttrIf(node, "display", child->displayName);
        Flag(node, "subclasses", child->subclasses);
        Flag(node, "placeholder", child->placeholder);
        WriteUiChildren(node, *child);
    }
}

// The reader wants either a class or a domain on a rule, never both, so the one that is empty has
// to be left out here.
void WriteRule(pugi::xml_node parent, const RightRule& r) {
    auto node = parent.append_child(r.granted ? "grant" : "refuse");
    SetAttrIf(node, "class", r.className);
    SetAttrIf(node, "domain", r.domain);
    SetAttr(node, "behavior", r.behavior);
    SetAttr(node, "method", r.method);
}

}  // namespace

// Builds the whole document in memory, section by section, in the shape ParseModelXml reads.
// Values equal to the reader's defaults are left out, so a default changed on one side has to be
// changed on the other as well.
std::string ModelToXml(const Model& model) {
    pugi::xml_document doc;
    // The declaration has to be the first node of the document, hence it is appended before the
    // root.
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("UTF-8");
    auto root = doc.append_child("model");

    auto classes = root.append_child("classes");
    for (const ClassDef& c : model.Classes()) {
        auto node = classes.append_child("class");
        SetAttr(node, "name", c.name);
        SetAttrIf(node, "parent", c.parent);
        SetAttrIf(node, "display", c.displayName);
        for (const PropertyDef& p : c.properties) WriteProperty(node, "property", p);
        WriteBehaviors(node, c.behaviors);
    }

    auto links = root.append_child("links");
    for (const LinkClassDef& l : model.LinkClasses()) {
        auto node = links.append_child("link");
        SetAttr(node, "name", l.name);
        SetAttrIf(node, "display", l.displayName);
        for (const LinkEndDef* end : {&l.a, &l.b}) {
            auto e = node.append_child("end");
            // The loop runs over the addresses of the two ends, so comparing the pointer tells
            // which side is being written. The reader requires both.
            SetAttr(e, "side", end == &l.a ? L"A" : L"B");
            SetAttr(e, "class", end->className);
            SetAttr(e, "role", end->role);
            SetAttrIf(e, "display", end->roleDisplayName);
        }
        for (const PropertyDef& p : l.attributes) WriteProperty(node, "attribute", p);
        WriteBehaviors(node, l.behaviors);
    }

    auto composites = root.append_child("compositeTrees");
    for (const CompositeLinkTree& t : model.CompositeTrees()) {
        auto node = composites.append_child("compositeTree");
        SetAttr(node, "name", t.name);
        node.append_attribute("type").set_value(t.type);
        SetAttr(node, "root", t.rootClass);
        WriteSteps(node, t.steps);
    }

    auto windows = root.append_child("windows");
    for (const UiDef* w : model.Windows()) {
        // Whatever is not a list is written as a tree.
        auto node = windows.append_child(w->kind == UiKind::List ? "list" : "tree");
        SetAttr(node, "name", w->name);
        SetAttrIf(node, "display", w->displayName);
        // The reader allows a class on a list only, so a tree has to have an empty one for the
        // file to load again.
        SetAttrIf(node, "class", w->className);
        WriteUiChildren(node, *w);
        // The columns follow the items; the reader collects the two separately, so this order
        // loses nothing.
        for (const std::wstring& column : w->columns)
            SetAttr(node.append_child("column"), "property", column);
    }

    auto users = root.append_child("users");
    for (const UserDef& u : model.Users()) {
        auto node = users.append_child("user");
        SetAttr(node, "name", u.name);
        SetAttrIf(node, "display", u.displayName);
        Flag(node, "admin", u.admin);
        // Only a refusal is written, since the reader grants by default.
        if (!u.defaultGranted) node.append_attribute("default").set_value("refuse");
        for (const RightRule& r : u.rules) WriteRule(node, r);
    }

    auto glossary = root.append_child("glossary");
    for (const GlossaryTerm& t : model.Glossary()) {
        auto node = glossary.append_child("term");
        node.append_attribute("number").set_value(t.number);
        // Language 0 is left out and comes back as the reader's default.
        if (t.language) {
            // Room for "0x", four digits and the closing zero, 7 characters in all; a 16-bit
            // language never needs more digits. 0x409 is written as 0x0409.
            char lang[8];
            std::snprintf(lang, sizeof lang, "0x%04x", static_cast<unsigned>(t.language));
            node.append_attribute("lang").set_value(lang);
        }
        node.text().set(ToUtf8(t.text).c_str());
    }

    auto parameters = root.append_child("parameters");
    // Options and global parameters share one section and are told apart by the element name
    // alone. The value is written even when it is empty.
    for (const auto& [name, value] : model.Options()) {
        auto node = parameters.append_child("option");
        SetAttr(node, "name", name);
        SetAttr(node, "value", value);
    }
    for (const auto& [name, value] : model.GlobalParameters()) {
        auto node = parameters.append_child("global");
        SetAttr(node, "name", name);
        SetAttr(node, "value", value);
    }

    auto overrides = root.append_child("overrides");
    for (const ClassOverride& o : model.Overrides()) {
        auto node = overrides.append_child("override");
        SetAttr(node, "base", o.baseClass);
        SetAttr(node, "purpose", o.purpose);
        SetAttr(node, "class", o.className);
    }
    return ToXmlText(doc);
}

Status SaveModelFile(const Model& model, const std::string& path) {
    // The text is complete before ReplaceFile is called, so the file is not touched while the
    // model is still being turned into XML.
    return ReplaceFile(path, ModelToXml(model));
}

}  // namespace kr::store
