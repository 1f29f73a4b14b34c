// Making a Model in code (tests, the model file reader):
//
//   ModelBuilder b;
//   b.Class(L"Item").Property(L"Name");
//   b.Class(L"Part", L"Item").Behavior(L"ClipBoardBehavior", {L"Cut", L"Copy", L"Reference"});
//   b.Link(L"PartDrawing", {L"Part", L"PartWithDrawings"}, {L"drawing", L"DrawingInPart"});
//   auto part = b.Tree(L"TreeViewPrdTree").Node(L"PartNode", L"Part");
//   part.Node(L"DrawingNode", L"drawing", L"PartDrawing", L"DrawingInPart");
//   b.User(L"viewer").Refuse(L"Part", L"ClipBoardBehavior", L"Cut");
//   Result<Model> model = b.Build();
//
// Nothing is checked while adding; Build checks the whole model (names that exist, unique names,
// no cycles in the hierarchy, window definitions that fit their link classes) and names the
// origin of the first definition at fault.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/plm/store/Model.h"
#include "host/plm/store/Status.h"

namespace kr::store {

class ModelBuilder {
public:
    class ClassRef {
    public:
        ClassRef& Display(std::wstring displayName);
        ClassRef& Property(std::wstring name, ValueType type = ValueType::Text, std::wstring displayName = {},
                           bool internal = false);
        // The property added last has no display name at all (not even its internal name).
        ClassRef& NoDisplayName();
        ClassRef& Behavior(std::wstring name, std::vector<std::wstring> methods = {});

    private:
        friend class ModelBuilder;
        ClassRef(ModelBuilder& b, std::size_t index) : m_b(&b), m_index(index) {}
        ClassDef& Def();
        ModelBuilder* m_b;
        std::size_t m_index;
    };

    class LinkRef {
    public:
        LinkRef& Display(std::wstring displayName);
        LinkRef& Attribute(std::wstring name, ValueType type = ValueType::Text, std::wstring displayName = {},
                           bool internal = false);
        LinkRef& Behavior(std::wstring name, std::vector<std::wstring> methods = {});

    private:
        friend class ModelBuilder;
        LinkRef(ModelBuilder& b, std::size_t index) : m_b(&b), m_index(index) {}
        LinkClassDef& Def();
        ModelBuilder* m_b;
        std::size_t m_index;
    };

    // A window, or a node or item definition in it.
    class UiRef {
    public:
        // A node definition (in a tree) or an item definition (in a list) below this one.
        UiRef Node(std::wstring name, std::wstring className, std::wstring linkClass = {},
                   std::wstring role = {});
        UiRef& Display(std::wstring displayName);
        UiRef& Label(std::wstring property);
        UiRef& Subclasses(bool on = true);
        UiRef& Placeholder(bool on = true);
        UiRef& Column(std::wstring property);
        const UiDef& Def() const { return *m_def; }

    private:
        friend class ModelBuilder;
        UiRef(ModelBuilder& b, UiDef* def) : m_b(&b), m_def(def) {}
        ModelBuilder* m_b;
        UiDef* m_def;
    };

    class StepRef {
    public:
        StepRef Step(std::wstring linkClass);
        StepRef& Repeat(bool on = true);

    private:
        friend class ModelBuilder;
        StepRef(ModelBuilder& b, std::size_t tree, std::vector<std::size_t> path)
            : m_b(&b), m_tree(tree), m_path(std::move(path)) {}
        std::vector<CompositeStep>& Steps();
        ModelBuilder* m_b;
        std::size_t m_tree;
        std::vector<std::size_t> m_path;  // positions from the tree down to this step
    };

    class UserRef {
    public:
        UserRef& Display(std::wstring displayName);
        UserRef& Admin(bool on = true);
        UserRef& Default(bool granted);
        UserRef& Grant(std::wstring className, std::wstring behavior, std::wstring method);
        UserRef& Refuse(std::wstring className, std::wstring behavior, std::wstring method);
        UserRef& GrantDomain(std::wstring domain, std::wstring behavior, std::wstring method);
        UserRef& RefuseDomain(std::wstring domain, std::wstring behavior, std::wstring method);

    private:
        friend class ModelBuilder;
        UserRef(ModelBuilder& b, std::size_t index) : m_b(&b), m_index(index) {}
        UserRef& Rule(std::wstring className, std::wstring domain, std::wstring behavior, std::wstring method,
                      bool granted);
        ModelBuilder* m_b;
        std::size_t m_index;
    };

    ModelBuilder();
    ModelBuilder(ModelBuilder&&) noexcept;
    ModelBuilder& operator=(ModelBuilder&&) noexcept;
    ~ModelBuilder();

    ClassRef Class(std::wstring name, std::wstring parent = {});
    LinkRef Link(std::wstring name, LinkEndDef a, LinkEndDef b);
    UiRef Tree(std::wstring name, std::wstring displayName = {});
    UiRef List(std::wstring name, std::wstring ownerClass = {}, std::wstring displayName = {});
    StepRef CompositeTree(std::wstring name, std::int32_t type, std::wstring rootClass);
    UserRef User(std::wstring name, std::wstring displayName = {});
    ModelBuilder& Term(std::int32_t number, std::wstring text, std::uint16_t language = 0);
    ModelBuilder& Option(std::wstring name, std::wstring value);
    ModelBuilder& GlobalParameter(std::wstring name, std::wstring value);
    ModelBuilder& Override(std::wstring baseClass, std::wstring purpose, std::wstring className);

    // Definitions added from now on come from this place ("model.xml:12"); messages name it.
    ModelBuilder& At(std::string origin);

    // Checks and hands out the model; the builder is empty afterwards, whatever the answer.
    Result<Model> Build();

private:
    static Status Check(const Model& model);
    void Fail(std::string message);  // remembers the first problem found while adding

    std::unique_ptr<Model> m_model;
    std::string m_origin;
    Status m_pending;
};

}  // namespace kr::store
