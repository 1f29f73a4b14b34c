// Adding definitions to a model under construction.
#include "host/plm/store/ModelBuilder.h"

#include "host/plm/store/StoreText.h"

namespace kr::store {

// Fills a Model piece by piece through small handles that write straight into the model the
// builder owns. Class, Link, CompositeTree and User append a definition and return a handle with
// its position; Tree, List and Node return one with a pointer to the new definition. Setters
// return the same handle for chaining, while Node and Step return a new one for the child. At sets
// the origin recorded with later definitions, and Fail keeps the first problem met on the way.
// Build takes the model out, indexes and checks it, so handles are to be used before that call.
ClassDef& ModelBuilder::ClassRef::Def() { return m_b->m_model->m_classes[m_index]; }

ModelBuilder::ClassRef& ModelBuilder::ClassRef::Display(std::wstring displayName) {
    Def().displayName = std::move(displayName);
    return *this;
}

// The origin is read from the builder at this call, so a property can name a different place than
// its class does if At was called in between.
ModelBuilder::ClassRef& ModelBuilder::ClassRef::Property(std::wstring name, ValueType type,
                                                         std::wstring displayName, bool internal) {
    Def().properties.push_back({std::move(name), std::move(displayName), type, internal, m_b->m_origin});
    return *this;
}

ModelBuilder::ClassRef& ModelBuilder::ClassRef::NoDisplayName() {
    // Acts on the last property only, so it must follow its Property call directly; on a class
    // without properties it does nothing.
    if (!Def().properties.empty()) Def().properties.back().noDisplayName = true;
    return *this;
}

ModelBuilder::ClassRef& ModelBuilder::ClassRef::Behavior(std::wstring name,
                                                         std::vector<std::wstring> methods) {
    // A behaviour carries no origin of its own; the check reports its faults with the origin of
    // the class.
    Def().behaviors.push_back({std::move(name), std::move(methods)});
    return *this;
}

// Looks the definition up by position at each call, because adding another link class can
// reallocate m_links and would leave a stored pointer dangling. The returned reference is good
// only until the next Link call.
LinkClassDef& ModelBuilder::LinkRef::Def() { return m_b->m_model->m_links[m_index]; }

ModelBuilder::LinkRef& ModelBuilder::LinkRef::Display(std::wstring displayName) {
    Def().displayName = std::move(displayName);
    return *this;
}

ModelBuilder::LinkRef& ModelBuilder::LinkRef::Attribute(std::wstring name, ValueType type,
                                                        std::wstring displayName, bool internal) {
    Def().attributes.push_back({std::move(name), std::move(displayName), type, internal, m_b->m_origin});
    return *this;
}

ModelBuilder::LinkRef& ModelBuilder::LinkRef::Behavior(std::wstring name, std::vector<std::wstring> methods) {
    Def().behaviors.push_back({std::move(name), std::move(methods)});
    return *this;
}

ModelBuilder::UiRef ModelBuilder::UiRef::Node(std::wstring name, std::wstring className,
                                              std::wstring linkClass, std::wstring role) {
    auto def = std::make_unique<UiDef>();
    // The kind follows from the definition above: below a list or an item comes an item, below a
    // tree or a node comes a node, at whatever depth.
    const bool inList = m_def->kind == UiKind::List || m_def->kind == UiKind::Item;
    def->kind = inList ? UiKind::Item : UiKind::Node;
    def->name = std::move(name);
    def->className = std::move(className);
    def->linkClass = std::move(linkClass);
    def->role = std::move(role);
    // The children own downwards and parent points back up without owning. This works because
    // definitions live on the heap and do not move when a children vector grows.
    def->parent = m_def;
    def->origin = m_b->m_origin;
    // Taken before the move, which leaves def null.
    UiDef* raw = def.get();
    m_def->children.push_back(std::move(def));
    return UiRef(*m_b, raw);
}

ModelBuilder::UiRef& ModelBuilder::UiRef::Display(std::wstring displayName) {
    m_def->displayName = std::move(displayName);
    return *this;
}

ModelBuilder::UiRef& ModelBuilder::UiRef::Label(std::wstring property) {
    m_def->labelProperty = std::move(property);
    return *this;
}

ModelBuilder::UiRef& ModelBuilder::UiRef::Subclasses(bool on) {
    m_def->subclasses = on;
    return *this;
}

ModelBuilder::UiRef& ModelBuilder::UiRef::Placeholder(bool on) {
    m_def->placeholder = on;
    return *this;
}

ModelBuilder::UiRef& ModelBuilder::UiRef::Column(std::wstring property) {
    m_def->columns.push_back(std::move(property));
    return *this;
}

// Walks from the tree down along m_path and returns the list of steps below this one. An empty
// path gives the tree's own steps; the path {0, 2} gives those below the third step under the
// tree's first step. Positions are kept instead of pointers because adding a sibling can move the
// steps.
std::vector<CompositeStep>& ModelBuilder::StepRef::Steps() {
    std::vector<CompositeStep>* steps = &m_b->m_model->m_composites[m_tree].steps;
    for (std::size_t i : m_path) steps = &(*steps)[i].steps;
    return *steps;
}

ModelBuilder::StepRef ModelBuilder::StepRef::Step(std::wstring linkClass) {
    auto& steps = Steps();
    steps.push_back({std::move(linkClass), false, {}});
    std::vector<std::size_t> path = m_path;
    // The new step is the last in its list, so its position is the size less one. A second step
    // added below path {0} gets the path {0, 1}.
    path.push_back(steps.size() - 1);
    return StepRef(*m_b, m_tree, std::move(path));
}

ModelBuilder::StepRef& ModelBuilder::StepRef::Repeat(bool on) {
    // An empty path stands for the tree, which has no repeat flag to set. The problem is
    // remembered and makes Build fail.
    if (m_path.empty()) {
        m_b->Fail("a composite link tree itself cannot repeat, only its steps");
        return *this;
    }
    std::vector<CompositeStep>* steps = &m_b->m_model->m_composites[m_tree].steps;
    // Stops one position early, at the list that holds this step, since the flag sits on the step
    // and not on its children. For the path {0, 2} the loop enters step 0, and the last position 2
    // then picks the step to change.
    for (std::size_t k = 0; k + 1 < m_path.size(); ++k) steps = &(*steps)[m_path[k]].steps;
    (*steps)[m_path.back()].repeat = on;
    return *this;
}

ModelBuilder::UserRef& ModelBuilder::UserRef::Display(std::wstring displayName) {
    m_b->m_model->m_users[m_index].displayName = std::move(displayName);
    return *this;
}

ModelBuilder::UserRef& ModelBuilder::UserRef::Admin(bool on) {
    m_b->m_model->m_users[m_index].admin = on;
    return *this;
}

ModelBuilder::UserRef& ModelBuilder::UserRef::Default(bool granted) {
    m_b->m_model->m_users[m_index].defaultGranted = granted;
    return *this;
}

// The common end of the four grant and refuse methods. They fill either className or domain and
// leave the other empty, which is the form CheckUsers demands. Rules are kept in the order of the
// calls, each with the origin current at the time.
ModelBuilder::UserRef& ModelBuilder::UserRef::Rule(std::wstring className, std::wstring domain,
                                                   std::wstring behavior, std::wstring method, bool granted) {
    m_b->m_model->m_users[m_index].rules.push_back({std::move(className), std::move(domain),
                                                    std::move(behavior), std::move(method), granted,
                                                    m_b->m_origin});
    return *this;
}

ModelBuilder::UserRef& ModelBuilder::UserRef::Grant(std::wstring className, std::wstring behavior,
                                                    std::wstring method) {
    return Rule(std::move(className), {}, std::move(behavior), std::move(method), true);
}

ModelBuilder::UserRef& ModelBuilder::UserRef::Refuse(std::wstring className, std::wstring behavior,
                                                     std::wstring method) {
    return Rule(std::move(className), {}, std::move(behavior), std::move(method), false);
}

ModelBuilder::UserRef& ModelBuilder::UserRef::GrantDomain(std::wstring domain, std::wstring behavior,
                                                          std::wstring method) {
    return Rule({}, std::move(domain), std::move(behavior), std::move(method), true);
}

ModelBuilder::UserRef& ModelBuilder::UserRef::RefuseDomain(std::wstring domain, std::wstring behavior,
                                                           std::wstring method) {
    return Rule({}, std::move(domain), std::move(behavior), std::move(method), false);
}

ModelBuilder::ModelBuilder() : m_model(new Model()) {}
// Moving leaves the source without a model, so it cannot take definitions until another builder is
// assigned to it. Handles made earlier still point to the source, not to the new builder.
ModelBuilder::ModelBuilder(ModelBuilder&&) noexcept = default;
ModelBuilder& ModelBuilder::operator=(ModelBuilder&&) noexcept = default;
ModelBuilder::~ModelBuilder() = default;

void ModelBuilder::Fail(std::string message) {
    // A later problem is dropped, so the message Build returns is about the earliest one. The
    // origin is put in front now, since At may have changed it by the time Build runs.
    if (m_pending.ok())
        m_pending =
            Status(Code::Malformed, m_origin.empty() ? std::move(message) : m_origin + ": " + message);
}

ModelBuilder& ModelBuilder::At(std::string origin) {
    m_origin = std::move(origin);
    return *this;
}

// The parent is stored as a name and looked up only in Build, so a derived class may be added
// before its base.
ModelBuilder::ClassRef ModelBuilder::Class(std::wstring name, std::wstring parent) {
    ClassDef def;
    def.name = std::move(name);
    def.parent = std::move(parent);
    def.origin = m_origin;
    m_model->m_classes.push_back(std::move(def));
    return ClassRef(*this, m_model->m_classes.size() - 1);
}

ModelBuilder::LinkRef ModelBuilder::Link(std::wstring name, LinkEndDef a, LinkEndDef b) {
    LinkClassDef def;
    def.name = std::move(name);
    def.a = std::move(a);
    def.b = std::move(b);
    def.origin = m_origin;
    m_model->m_links.push_back(std::move(def));
    return LinkRef(*this, m_model->m_links.size() - 1);
}

ModelBuilder::UiRef ModelBuilder::Tree(std::wstring name, std::wstring displayName) {
    auto def = std::make_unique<UiDef>();
    def->kind = UiKind::Tree;
    def->name = std::move(name);
    def->displayName = std::move(displayName);
    def->origin = m_origin;
    UiDef* raw = def.get();
    // Windows are owned through pointers, so handles to earlier windows stay good when m_windows
    // grows.
    m_model->m_windows.push_back(std::move(def));
    return UiRef(*this, raw);
}

ModelBuilder::UiRef ModelBuilder::List(std::wstring name, std::wstring ownerClass, std::wstring displayName) {
    auto def = std::make_unique<UiDef>();
    def->kind = UiKind::List;
    def->name = std::move(name);
    // The owner class takes the className field. The checks use it as the class of the objects
    // that the list's top items hang from.
    def->className = std::move(ownerClass);
    def->displayName = std::move(displayName);
    def->origin = m_origin;
    UiDef* raw = def.get();
    m_model->m_windows.push_back(std::move(def));
    return UiRef(*this, raw);
}

ModelBuilder::StepRef ModelBuilder::CompositeTree(std::wstring name, std::int32_t type,
                                                  std::wstring rootClass) {
    CompositeLinkTree tree;
    tree.name = std::move(name);
    tree.type = type;
    tree.rootClass = std::move(rootClass);
    tree.origin = m_origin;
    m_model->m_composites.push_back(std::move(tree));
    // The empty path makes the handle stand for the tree itself, so the first Step call adds at
    // the top level.
    return StepRef(*this, m_model->m_composites.size() - 1, {});
}

ModelBuilder::UserRef ModelBuilder::User(std::wstring name, std::wstring displayName) {
    UserDef def;
    def.name = std::move(name);
    def.displayName = std::move(displayName);
    def.origin = m_origin;
    m_model->m_users.push_back(std::move(def));
    return UserRef(*this, m_model->m_users.size() - 1);
}

ModelBuilder& ModelBuilder::Term(std::int32_t number, std::wstring text, std::uint16_t language) {
    // Number and language together form the key, so term 5 may exist once in each of several
    // languages. A duplicate is still appended, but the recorded failure keeps the model from
    // being handed out.
    for (const GlossaryTerm& t : m_model->m_terms)
        if (t.number == number && t.language == language)
            Fail("glossary term " + std::to_string(number) + " is defined twice for one language");
    m_model->m_terms.push_back({number, language, std::move(text)});
    return *this;
}

ModelBuilder& ModelBuilder::Option(std::wstring name, std::wstring value) {
    // The lookup and both messages need the name, so it is moved only in the last branch. A
    // refused option is not stored and leaves the earlier value in place.
    if (m_model->Option(name))
        Fail("option '" + ToUtf8(name) + "' is defined twice");
    else if (name.empty())
        Fail("an option without a name");
    else
        m_model->m_options.emplace(std::move(name), std::move(value));
    return *this;
}

ModelBuilder& ModelBuilder::GlobalParameter(std::wstring name, std::wstring value) {
    // Follows the same order as Option: the name is tested first and given away only when the
    // parameter is stored.
    if (m_model->GlobalParameter(name))
        Fail("global parameter '" + ToUtf8(name) + "' is defined twice");
    else if (name.empty())
        Fail("a global parameter without a name");
    else
        m_model->m_globals.emplace(std::move(name), std::move(value));
    return *this;
}

ModelBuilder& ModelBuilder::Override(std::wstring baseClass, std::wstring purpose, std::wstring className) {
    // Base class and purpose together must be unique; one base class may have different classes
    // for different purposes. Duplicates are caught here, while the origin is known, as
    // CheckOverrides reports without one.
    for (const ClassOverride& o : m_model->m_overrides)
        if (SameName(o.baseClass, baseClass) && SameName(o.purpose, purpose))
            Fail("the class for '" + ToUtf8(baseClass) + "' in '" + ToUtf8(purpose) +
                 "' is configured twice");
    m_model->m_overrides.push_back({std::move(baseClass), std::move(purpose), std::move(className)});
    return *this;
}

Result<Model> ModelBuilder::Build() {
    // The model, the pending status and the origin are all taken or reset before the first return,
    // so the builder can start on a new model after success and failure alike.
    std::unique_ptr<Model> model = std::move(m_model);
    m_model.reset(new Model());
    Status pending = std::move(m_pending);
    m_pending = {};
    m_origin.clear();
    // A problem remembered while adding wins over anything the full check might find, as the check
    // is then not run.
    if (!pending) return pending;
    // Indexing comes before Check, which looks classes, link classes and properties up by name.
    model->Index();
    if (auto s = Check(*model); !s) return s;
    return std::move(*model);
}

}  // namespace kr::store
