// The query-condition page of the classification report, on a small model of its own: what the
// relation, target and property lists offer (the four kinds of property, the end of a link the
// search class stands at), the operator codes and their terms, the display text of clauses, Add and
// Clear, and saved sets: save, load and delete, refused names and broken files.
#include <gtest/gtest.h>

#include <afxstate.h>

#include <bit>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "BomSheetFixture.h"
#include "bomwizard/BOMOutputSheet.h"
#include "frame/KrToolsDll.h"
#include "frame/ResourceHandleSwitch.h"
#include "host/com/ComObject.h"
#include "host/headless/Platform.h"
#include "host/headless/UiDriver.h"
#include "host/plm/session/Platform.h"
#include "host/plm/store/ModelBuilder.h"
#include "host/testing/ClassRegistry.h"
#include "host/testing/Resources.h"
#include "host/win/resources/ResourceTable.h"
#include "resource.h"
#include "support/TestFolder.h"

namespace {

using kr::store::ModelBuilder;
using kr::store::ValueType;

// Drives the condition page with a scripted user: the fixture opens a platform on the model built
// here, Run shows the wizard modally, and a test's callback works the controls and checks the page
// while the dialog is up. The sheet that Run returns outlives the dialog, so the clauses it
// collected can be read afterwards. The translations between codes, terms and display text are
// static and are tested without a dialog. Saved sets are real files in config/bufdata of the test
// folder, and a set that the page should list at its start must be written before Run.
std::string Narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w) s += c < 0x80 ? static_cast<char>(c) : '?';
    return s;
}

// Part is the class the application reports on in place of "part". It derives from Object, as
// does Maker; Doc has two subclasses.
std::shared_ptr<const kr::store::Model> ConditionModel() {
    // Built on the first call and shared by the tests after that. The model is const, so no test
    // can change it for the next one.
    static const std::shared_ptr<const kr::store::Model> model = [] {
        ModelBuilder b;
        // creator, and stamp on the PartDoc link, are declared with a trailing true. Neither
        // appears in the property lists that RelationDecidesTargetsAndProperties expects.
        b.Class(L"Object")
            .Property(L"Name", ValueType::Text, L"Name")
            .Property(L"IdentityNo", ValueType::Text, L"Code")
            .Property(L"creator", ValueType::Text, L"Created by", true);
        b.Class(L"Part", L"Object").Display(L"Part").Property(L"Material", ValueType::Text, L"Material");
        b.Class(L"Doc", L"Object").Display(L"Document").Property(L"FileName", ValueType::Text, L"File");
        b.Class(L"Drawing", L"Doc").Display(L"Drawing");
        b.Class(L"Sketch", L"Doc").Display(L"Sketch");
        b.Class(L"Maker", L"Object").Display(L"Maker").Property(L"Country", ValueType::Text, L"Country");
        // Each end gives its class, its role name and its display text. Part stands at end A here,
        // so the page offers end B's Doc. In MadeBy it stands at end B, so the page offers end A's
        // Maker.
        b.Link(L"PartDoc", {L"Part", L"PartWithDocs", L"Owner part"},
               {L"Doc", L"DocOfPart", L"Part document"})
            .Display(L"Documents")
            .Attribute(L"Note", ValueType::Text, L"Note")
            .Attribute(L"stamp", ValueType::Text, L"Stamp", true);
        b.Link(L"MadeBy", {L"Maker", L"MakerOfPart", L"Maker"}, {L"Part", L"PartOfMaker", L"Made part"})
            .Display(L"Made by");
        b.Link(L"PartPart", {L"Part", L"Whole", L"Whole part"}, {L"Part", L"Piece", L"Piece part"})
            .Display(L"Pieces");
        // Neither end is Part itself: the search class stands at end A by descent.
        b.Link(L"ObjDoc", {L"Object", L"Holder", L"Holder"}, {L"Doc", L"Held", L"Held document"})
            .Display(L"Holdings");
        // Neither Maker nor Doc is Part or a class that Part derives from. The link is still put
        // into the tree below, so that the relation list has something to leave out.
        b.Link(L"MakerDoc", {L"Maker", L"MakerWithDocs", L"Maker"},
               {L"Doc", L"DocOfMaker", L"Maker document"});
        // MadeBy hangs below the repeated PartPart step, yet the page lists the relations flat, in
        // the order of these steps: Documents, Pieces, Made by, Holdings.
        auto tree = b.CompositeTree(L"Structure", 1, L"Part");
        tree.Step(L"PartDoc");
        tree.Step(L"PartPart").Repeat().Step(L"MadeBy");
        tree.Step(L"ObjDoc");
        tree.Step(L"MakerDoc");
        b.Override(L"part", L"report", L"Part");
        b.User(L"admin").Admin();
        const wchar_t* terms[] = {L"Less than", L"Less than or equal", L"Equal",   L"Unequal",
                                  L"More than", L"More than or equal", L"Contain", L"Begin with",
                                  L"End with",  L"Not contain",        L"And",     L"Or"};
        // Term numbers follow the array, so Equal becomes 152 and Or 161. They are not the
        // operator codes: Equal has code 0. The order and the count of 12 must stay in step with
        // the array.
        for (int i = 0; i < 12; ++i) b.Term(150 + i, terms[i], 0x0409);
        auto built = b.Build();
        if (!built) {
            // A fatal gtest assertion needs a function returning void, so the failure is recorded
            // first and the process is then ended, as no test here could go on without a model.
            ADD_FAILURE() << built.status().message();
            std::abort();
        }
        return std::make_shared<const kr::store::Model>(std::move(built).value());
    }();
    return model;
}

// A user whose actions are written in the test itself.
class ActingUser : public KrUiDriver {
public:
    explicit ActingUser(std::function<void(KrUiDialog&)> act) : m_act(std::move(act)) {}
    // The flag is set before the action runs. A further call, even one that comes while the action
    // is still at work, returns at once, so the test's steps are carried out a single time.
    void OnDialog(KrUiDialog& dlg) override {
        if (m_done) return;
        m_done = true;
        m_act(dlg);
    }
    // Each message is kept in the order shown and answered with OK, so a refusal by the page does
    // not hold up the modal run and can be checked later.
    int OnMessageBox(const std::wstring& text, const std::wstring&, UINT) override {
        m_messages.push_back(text);
        return IDOK;
    }
    std::vector<std::wstring> m_messages;

private:
    std::function<void(KrUiDialog&)> m_act;
    bool m_done = false;
};

// One row of the property list with the kind stored behind it. Equality lets whole lists be
// compared, and the output operator makes a mismatch readable, as in Part.Name/3.
struct Entry {
    std::wstring text;
    int kind;
    friend bool operator==(const Entry&, const Entry&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Entry& e) {
        return os << Narrow(e.text) << "/" << e.kind;
    }
};

// A condition takes one of three forms. With class and role empty it is on the search class, with
// only a class it is on that link's own attribute, and with both it is on the object at the link's
// end with that role. The defaults for op and logic mean Equal and And.
struct Clause {
    SHORT left = 0, right = 0;
    std::wstring cls, role, property;
    LONG op = 0, logic = 0;
    CComVariant value;
};

CComPtr<IKrDalWhereClause> MakeClause(const Clause& c) {
    CComPtr<IKrDalWhereClause> p;
    EXPECT_EQ(p.CoCreateInstance(CLSID_KrDalWhereClause), S_OK);
    p->put_left_splitter_num(c.left);
    p->put_right_splitter_num(c.right);
    p->put_class_name(CComBSTR(c.cls.c_str()));
    p->put_role_name(CComBSTR(c.role.c_str()));
    p->put_property_name(CComBSTR(c.property.c_str()));
    p->put_op_symbol(c.op);
    p->put_logic_op_symbol(c.logic);
    // put_op_value1 takes a pointer to a non-const VARIANT, while the clause passed in is const,
    // so a copy is handed over.
    CComVariant v(c.value);
    p->put_op_value1(&v);
    return p;
}

// Takes the getter as a member pointer, so one helper reads class, role and property name. The
// result code is not looked at: a getter that leaves the string null gives an empty text.
std::wstring Field(IKrDalWhereClause* p, HRESULT (STDMETHODCALLTYPE IKrDalWhereClause::*get)(BSTR*)) {
    CComBSTR b;
    (p->*get)(&b);
    return b ? std::wstring(b) : std::wstring();
}

// A where clause that keeps what it is given but cannot tell its logic code.
class MutedLogicClause : public KrComObject<IKrDalWhereClause> {
public:
    // The comma expression does the assignment first and then yields S_OK as the return value. The
    // other number getters and the setters use the same form.
    HRESULT STDMETHODCALLTYPE get_left_splitter_num(SHORT* p) override { return *p = m_left, S_OK; }
    HRESULT STDMETHODCALLTYPE put_left_splitter_num(SHORT n) override { return m_left = n, S_OK; }
    HRESULT STDMETHODCALLTYPE get_class_name(BSTR* p) override { return m_class.CopyTo(p); }
    HRESULT STDMETHODCALLTYPE put_class_name(BSTR b) override { return m_class = b, S_OK; }
    HRESULT STDMETHODCALLTYPE get_role_name(BSTR* p) override { return m_role.CopyTo(p); }
    HRESULT STDMETHODCALLTYPE put_role_name(BSTR b) override { return m_role = b, S_OK; }
    HRESULT STDMETHODCALLTYPE get_property_name(BSTR* p) override { return m_property.CopyTo(p); }
    HRESULT STDMETHODCALLTYPE put_property_name(BSTR b) override { return m_property = b, S_OK; }
    HRESULT STDMETHODCALLTYPE get_op_symbol(LONG* p) override { return *p = m_op, S_OK; }
    HRESULT STDMETHODCALLTYPE put_op_symbol(LONG n) override { return m_op = n, S_OK; }
    HRESULT STDMETHODCALLTYPE get_op_value1(VARIANT* p) override { return VariantCopy(p, &m_value); }
    HRESULT STDMETHODCALLTYPE put_op_value1(VARIANT* p) override { return m_value.Copy(p); }
    HRESULT STDMETHODCALLTYPE get_right_splitter_num(SHORT* p) override { return *p = m_right, S_OK; }
    HRESULT STDMETHODCALLTYPE put_right_splitter_num(SHORT n) override { return m_right = n, S_OK; }
    // Only reading the logic code fails. Setting it succeeds, so the page can fill the clause
    // completely and meets the error when it asks for the code to build the display line.
    HRESULT STDMETHODCALLTYPE get_logic_op_symbol(LONG*) override { return E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE put_logic_op_symbol(LONG) override { return S_OK; }

private:
    SHORT m_left = 0, m_right = 0;
    CComBSTR m_class, m_role, m_property;
    LONG m_op = 0;
    CComVariant m_value;
};

class BomCondition : public BomSheetFixture {
protected:
    void SetUp() override {
        BomSheetFixture::SetUp();
        // A fatal failure in the base SetUp leaves only that function. Without this check the
        // set-up would go on with a fixture that is half made.
        if (HasFatalFailure()) return;
        ASSERT_EQ(KrCurrentPlatform().Open(":memory:", ConditionModel()), S_OK);
        KrCurrentPlatform().SetCurrentUser(L"admin");
        // The folder for saved sets is made here, so it exists in tests that write no set of their
        // own before the page opens.
        std::filesystem::create_directories(m_folder.PathOf("config/bufdata"));
        ClearRecords();
    }
    void TearDown() override {
        // Undone in reverse order: the platform opened here is closed and its user reset before
        // the base class takes down what its own SetUp made.
        KrCurrentPlatform().Close();
        KrCurrentPlatform().SetCurrentUser({});
        BomSheetFixture::TearDown();
    }

    // Shows the classification report's wizard; the user acts on its first page, the condition page.
    std::unique_ptr<CBOMOutputSheet> Run(const std::function<void(KrUiDialog&, CBOMConditionPage&)>& act,
                                         std::vector<std::wstring>* messages = nullptr) {
        std::unique_ptr<CBOMOutputSheet> sheet;
        {
            // The resource switch is held while the sheet is constructed and taken again around
            // DoModal. The test's action runs inside DoModal and so under the second one.
            CResourceHandleSwitch resources;
            sheet = std::make_unique<CBOMOutputSheet>(L"", nullptr, 0, TRUE, FALSE);
        }
        CBOMOutputSheet* pSheet = sheet.get();
        ActingUser user([&](KrUiDialog& d) {
            // Confirms that the wizard opened on the condition page, since the action is handed
            // that page's object together with the dialog's controls.
            EXPECT_EQ(d.PageTemplateId(), static_cast<UINT>(IDD_BOM_CONDITION));
            act(d, pSheet->m_ConditionPage);
        });
        {
            KrUiDriverScope scope(user);
            CResourceHandleSwitch resources;
            // The wizard flag is part of the header from which the sheet is created, so it has to
            // be set before DoModal.
            sheet->m_psh.dwFlags |= PSH_WIZARD;
            sheet->DoModal();
        }
        // The user lives only in this function, so its messages are copied out before it goes. The
        // caller receives the sheet and with it the clause list.
        if (messages) *messages = user.m_messages;
        return sheet;
    }

    // A control that is not there reads as an empty list, so the helper itself does not fail on a
    // wrong id.
    static std::vector<std::wstring> Entries(KrUiDialog& d, int id) {
        auto c = d.Control(id);
        return c ? c->entries : std::vector<std::wstring>{};
    }
    // Reads the combo box through the page, because the kind is kept in the object behind each
    // entry and not in its text. An entry without such an object gets -99, which matches no
    // expected kind.
    static std::vector<Entry> Properties(CBOMConditionPage& page) {
        std::vector<Entry> out;
        for (int i = 0; i < page.m_cmbProperty.GetCount(); ++i) {
            CString text;
            page.m_cmbProperty.GetLBText(i, text);
            auto* item = static_cast<CLinkClassProperty*>(page.m_cmbProperty.GetItemDataPtr(i));
            out.push_back({text.GetString(), item ? item->m_nType : -99});
        }
        return out;
    }
    // Adds the condition as the user does.
    static void AddCondition(KrUiDialog& d, const std::wstring& relation, const std::wstring& property,
                             const std::wstring& op, const std::wstring& value,
                             int logicButton = IDC_BOM_COND_AND) {
        // The relation comes first because choosing it rebuilds the property list and drops the
        // property chosen before. The choices stay after an Add, so the logic button is set every
        // time: otherwise an Or from the last condition would carry over. Parentheses are left as
        // they are.
        EXPECT_TRUE(d.Choose(IDC_BOM_COND_RELATION, relation)) << Narrow(d.LastError());
        EXPECT_TRUE(d.Choose(IDC_BOM_COND_PROPERTY, property)) << Narrow(d.LastError());
        EXPECT_TRUE(d.Choose(IDC_BOM_COND_OPERATOR, op)) << Narrow(d.LastError());
        EXPECT_TRUE(d.Type(IDC_BOM_COND_VALUE, value)) << Narrow(d.LastError());
        EXPECT_TRUE(d.Check(logicButton)) << Narrow(d.LastError());
        EXPECT_TRUE(d.Click(IDC_BOM_COND_ADD)) << Narrow(d.LastError());
    }
};

TEST_F(BomCondition, StartFillsTheChoices) {
    // The names are written out of order and one file has another extension. The page is expected
    // to list Alpha before zeta, both without their extension, and to pass over notes.txt.
    m_folder.Write("config/bufdata/zeta.cbom", "<query><condition/></query>");
    m_folder.Write("config/bufdata/Alpha.cbom", "<query><condition/></query>");
    m_folder.Write("config/bufdata/notes.txt", "x");
    Run([&](KrUiDialog& d, CBOMConditionPage&) {
        EXPECT_EQ(Entries(d, IDC_BOM_COND_SEARCH), std::vector<std::wstring>{L"Part"});
        // The tree's links at Part or a class it derives from, in the tree's order; MakerDoc is not.
        EXPECT_EQ(Entries(d, IDC_BOM_COND_RELATION),
                  (std::vector<std::wstring>{L"Null", L"Documents", L"Pieces", L"Made by", L"Holdings"}));
        // The entries stand in the order of the terms, not of their codes: the first entry, Less
        // than, has code 4, and Equal, the third, has code 0.
        EXPECT_EQ(Entries(d, IDC_BOM_COND_OPERATOR),
                  (std::vector<std::wstring>{L"Less than", L"Less than or equal", L"Equal", L"Unequal",
                                             L"More than", L"More than or equal", L"Contain", L"Begin with",
                                             L"End with", L"Not contain"}));
        // An entry's position is the number of parentheses it stands for, with -- as none at
        // position 0, so choosing (( gives position 2 and a left count of 2.
        EXPECT_EQ(Entries(d, IDC_BOM_COND_LEFT),
                  (std::vector<std::wstring>{L"--", L"(", L"((", L"(((", L"((((", L"(((((", L"(((((("}));
        EXPECT_EQ(Entries(d, IDC_BOM_COND_RIGHT),
                  (std::vector<std::wstring>{L"--", L")", L"))", L")))", L"))))", L")))))", L"))))))"}));
        EXPECT_EQ(Entries(d, IDC_BOM_COND_SAVE_NAME), (std::vector<std::wstring>{L"Alpha", L"zeta"}));
        // Targets and properties depend on the relation, so both lists stay empty until one is
        // chosen.
        EXPECT_TRUE(Entries(d, IDC_BOM_COND_TARGET).empty());
        EXPECT_TRUE(Entries(d, IDC_BOM_COND_PROPERTY).empty());
        EXPECT_EQ(d.Control(IDC_BOM_COND_AND)->check, BST_CHECKED);
    });
    EXPECT_TRUE(KrShownErrors().empty());
}

// Relation -> targets and properties, and the class and role a condition on the first property
// gets. The property list shows each group reversed, the link's own attributes on top.
TEST_F(BomCondition, RelationDecidesTargetsAndProperties) {
    struct Case {
        std::wstring relation;
        std::vector<std::wstring> targets;
        // The kind tells where a property belongs: 3 is the search class, 2 the link itself, 1 the
        // class at end B and 0 the class at end A. Pieces has Part at both ends, and the expected
        // rows are those of end A, with kind 0 and the role Whole.
        std::vector<Entry> properties;
        std::wstring cls, role;  // of a condition on the last property (the end class's first)
        // The line as Add writes it, without the line break, which the check below appends.
        std::wstring line;
    } cases[] = {
        {L"Null",
         {L"Part"},
         {{L"Part.Material", 3}, {L"Part.Code", 3}, {L"Part.Name", 3}},
         L"",
         L"",
         L" Part.Name Equal x  And"},
        {L"Documents",
         {L"Document", L"Drawing", L"Sketch"},
         {{L"Documents.Note", 2},
          {L"Part document.File", 1},
          {L"Part document.Code", 1},
          {L"Part document.Name", 1}},
         L"Doc",
         L"DocOfPart",
         L" Part document.Name Equal x  And"},
        {L"Made by",
         {L"Maker"},
         {{L"Maker.Country", 0}, {L"Maker.Code", 0}, {L"Maker.Name", 0}},
         L"Maker",
         L"MakerOfPart",
         L" Maker.Name Equal x  And"},
        {L"Pieces",
         {L"Part"},
         {{L"Whole part.Material", 0}, {L"Whole part.Code", 0}, {L"Whole part.Name", 0}},
         L"Part",
         L"Whole",
         L" Whole part.Name Equal x  And"},
        // Part stands at end A by descent from Object: the targets and the properties are both
        // end B's, so the condition names end B's class with end B's role.
        {L"Holdings",
         {L"Document", L"Drawing", L"Sketch"},
         {{L"Held document.File", 1}, {L"Held document.Code", 1}, {L"Held document.Name", 1}},
         L"Doc",
         L"Held",
         L" Held document.Name Equal x  And"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.relation));
        auto sheet = Run([&](KrUiDialog& d, CBOMConditionPage& page) {
            // Twice: nothing accumulates.
            ASSERT_TRUE(d.Choose(IDC_BOM_COND_RELATION, c.relation));
            ASSERT_TRUE(d.Choose(IDC_BOM_COND_RELATION, c.relation));
            EXPECT_EQ(Entries(d, IDC_BOM_COND_TARGET), c.targets);
            EXPECT_EQ(d.Control(IDC_BOM_COND_TARGET)->selection, 0);
            EXPECT_EQ(Properties(page), c.properties);
            // No property is chosen after the list is rebuilt, so one must be picked before Add
            // can take effect.
            EXPECT_EQ(d.Control(IDC_BOM_COND_PROPERTY)->selection, -1);
            // With the groups reversed, the last entry is the end class's first property, which is
            // Name in every case. That is why one check of the property name after the run serves
            // them all.
            EXPECT_TRUE(d.Choose(IDC_BOM_COND_PROPERTY, c.properties.back().text));
            EXPECT_TRUE(d.Choose(IDC_BOM_COND_OPERATOR, L"Equal"));
            EXPECT_TRUE(d.Type(IDC_BOM_COND_VALUE, L"x"));
            EXPECT_TRUE(d.Click(IDC_BOM_COND_ADD));
            EXPECT_EQ(d.Text(IDC_BOM_COND_EXPRESSION), c.line + L"\r\n");
            // Another target rebuilds the same properties and drops the choice.
            if (c.targets.size() > 1) {
                EXPECT_TRUE(d.Choose(IDC_BOM_COND_TARGET, c.targets[1]));
                EXPECT_EQ(Properties(page), c.properties);
                EXPECT_EQ(d.Control(IDC_BOM_COND_PROPERTY)->selection, -1);
            }
        });
        // The dialog has closed by now. The clause is still held by the list in the returned
        // sheet, and the plain pointer below borrows it from there.
        ASSERT_EQ(sheet->m_lstWhereClause.size(), 1u);
        IKrDalWhereClause* p = sheet->m_lstWhereClause.front();
        EXPECT_EQ(Field(p, &IKrDalWhereClause::get_class_name), c.cls);
        EXPECT_EQ(Field(p, &IKrDalWhereClause::get_role_name), c.role);
        EXPECT_EQ(Field(p, &IKrDalWhereClause::get_property_name), L"Name");
        EXPECT_TRUE(KrShownErrors().empty());
    }
}

TEST_F(BomCondition, OperatorCodesAndTerms) {
    struct Case {
        const wchar_t* text;
        LONG code;
    } symbols[] = {{L"Less than", 4}, {L"Less than or equal", 5}, {L"Equal", 0},     {L"Unequal", 1},
                   {L"More than", 2}, {L"More than or equal", 3}, {L"Contain", 7},   {L"Begin with", 8},
                   {L"End with", 9},  {L"Not contain", 10},       {L"LESS THAN", 4}, {L"Less", -1},
                   {L"", -1}};
    // The whole term has to match, but its case does not: LESS THAN gives 4, while Less alone
    // gives -1, as does an empty text. Codes 0 to 5 and 7 to 10 are in use.
    for (const Case& c : symbols) EXPECT_EQ(CBOMConditionPage::GetOpSymbol(c.text), c.code) << Narrow(c.text);
    struct Term {
        LONG code;
        const wchar_t* text;
    } terms[] = {{4, L"Less than"}, {0, L"Equal"}, {7, L"Contain"}, {10, L"Not contain"},
                 {6, L""},          {-1, L""},     {11, L""}};
    // The way back from code to term. Code 6 is a gap between the used codes, and -1 and 11 lie
    // outside them. All three give an empty text and no error.
    for (const Term& t : terms) EXPECT_EQ(CBOMConditionPage::GetOpTerm(t.code), t.text) << t.code;
    EXPECT_EQ(CBOMConditionPage::GetLogicOpTerm(0), L"And");
    EXPECT_EQ(CBOMConditionPage::GetLogicOpTerm(1), L"Or");
    // A logic code other than 0 or 1 is no error either: -1 reads as Or.
    EXPECT_EQ(CBOMConditionPage::GetLogicOpTerm(-1), L"Or");
}

TEST_F(BomCondition, DisplayTextOfAClause) {
    // A line is made of the left parentheses, the property, the operator, the value, the right
    // parentheses and the logic term, with one blank between neighbours. An empty part keeps its
    // blanks, so a line without parentheses starts with one blank and has two before And, and code
    // 6 leaves two between the property and the value. For a role, the name before the dot is the
    // role's display text: a clause on Drawing with DocOfPart shows Part document.File.
    struct Case {
        const char* what;
        Clause clause;
        HRESULT hr;
        std::wstring text;
    } cases[] = {
        {"search class",
         {0, 0, L"", L"", L"Material", 0, 0, CComVariant(L"Steel")},
         S_OK,
         L" Part.Material Equal Steel  And"},
        {"parentheses, Or",
         {3, 1, L"", L"", L"Name", 7, 1, CComVariant(L"a b")},
         S_OK,
         L"((( Part.Name Contain a b ) Or"},
        {"code 6 and logic -1",
         {0, 0, L"", L"", L"Name", 6, -1, CComVariant(L"v")},
         S_OK,
         L" Part.Name  v  Or"},
        {"a link's attribute",
         {0, 2, L"PartDoc", L"", L"Note", 1, 0, CComVariant(L"n")},
         S_OK,
         L" Documents.Note Unequal n )) And"},
        {"end A's role",
         {0, 0, L"Maker", L"MakerOfPart", L"Country", 2, 0, CComVariant(L"DE")},
         S_OK,
         L" Maker.Country More than DE  And"},
        {"end B's role",
         {1, 0, L"Drawing", L"DocOfPart", L"FileName", 8, 0, CComVariant(L"x")},
         S_OK,
         L"( Part document.File Begin with x  And"},
        {"a number",
         {0, 0, L"", L"", L"Name", 4, 0, CComVariant(42L)},
         S_OK,
         L" Part.Name Less than 42  And"},
        {"a property the class lacks", {0, 0, L"", L"", L"Country", 0, 0, CComVariant(L"x")}, E_POINTER, L""},
        {"an unknown link", {0, 0, L"NoLink", L"", L"Note", 0, 0, CComVariant(L"x")}, E_INVALIDARG, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CString text;
        EXPECT_EQ(CBOMConditionPage::ParsetoStringByWhereClause(MakeClause(c.clause), text), c.hr);
        // The text is compared only when the call succeeded. For the two failing cases the result
        // code alone is checked.
        if (SUCCEEDED(c.hr)) {
            EXPECT_EQ(std::wstring(text.GetString()), c.text);
        }
    }
}

TEST_F(BomCondition, AddAndClear) {
    auto sheet = Run([&](KrUiDialog& d, CBOMConditionPage& page) {
        // Nothing chosen yet: Add does nothing.
        EXPECT_TRUE(d.Click(IDC_BOM_COND_ADD));
        // The list is read while the dialog is up, straight from the sheet that the page belongs
        // to.
        EXPECT_TRUE(page.GetSheet()->m_lstWhereClause.empty());
        ASSERT_TRUE(d.Choose(IDC_BOM_COND_RELATION, L"Null"));
        ASSERT_TRUE(d.Choose(IDC_BOM_COND_PROPERTY, L"Part.Material"));
        EXPECT_TRUE(d.Click(IDC_BOM_COND_ADD));  // no operator
        EXPECT_TRUE(page.GetSheet()->m_lstWhereClause.empty());
        ASSERT_TRUE(d.Choose(IDC_BOM_COND_OPERATOR, L"Contain"));
        ASSERT_TRUE(d.Choose(IDC_BOM_COND_LEFT, L"(("));
        ASSERT_TRUE(d.Choose(IDC_BOM_COND_RIGHT, L")"));
        // The blanks around and inside the value are part of it. They must come through untrimmed,
        // which is why the expected line has two blanks before st and two after eel.
        ASSERT_TRUE(d.Type(IDC_BOM_COND_VALUE, L" st eel "));
        ASSERT_TRUE(d.Check(IDC_BOM_COND_OR));
        EXPECT_TRUE(d.Click(IDC_BOM_COND_ADD));
        // The same condition may be added twice. Each click makes a clause and a line of its own.
        EXPECT_TRUE(d.Click(IDC_BOM_COND_ADD));
        const std::wstring line = L"(( Part.Material Contain  st eel  ) Or\r\n";
        EXPECT_EQ(d.Text(IDC_BOM_COND_EXPRESSION), line + line);
        // The choices stay.
        EXPECT_EQ(d.Text(IDC_BOM_COND_VALUE), L" st eel ");
        EXPECT_EQ(d.Control(IDC_BOM_COND_LEFT)->selection, 2);
        EXPECT_EQ(d.Control(IDC_BOM_COND_OR)->check, BST_CHECKED);
        // A reference to the sheet's own list, so the checks after Clear see the change without
        // fetching it again.
        auto& clauses = page.GetSheet()->m_lstWhereClause;
        ASSERT_EQ(clauses.size(), 2u);
        // The second of the two equal clauses is looked at, which shows that the choices were
        // still complete when Add was clicked again.
        IKrDalWhereClause* p = clauses.back();
        SHORT left = 0, right = 0;
        LONG op = 0, logic = 0;
        CComVariant value;
        p->get_left_splitter_num(&left);
        p->get_right_splitter_num(&right);
        p->get_op_symbol(&op);
        p->get_logic_op_symbol(&logic);
        p->get_op_value1(&value);
        // The counts come from the chosen positions, 7 is the code of Contain, and 1 stands for
        // the Or button.
        EXPECT_EQ(left, 2);
        EXPECT_EQ(right, 1);
        EXPECT_EQ(op, 7);
        EXPECT_EQ(logic, 1);
        EXPECT_EQ(value.vt, VT_BSTR);
        EXPECT_EQ(std::wstring(value.bstrVal), L" st eel ");
        EXPECT_TRUE(d.Click(IDC_BOM_COND_CLEAR));
        EXPECT_TRUE(clauses.empty());
        EXPECT_EQ(d.Text(IDC_BOM_COND_EXPRESSION), L"");
        // After Clear the property list stands on its first entry, unlike after a change of
        // relation, which leaves it without a choice.
        EXPECT_EQ(d.Control(IDC_BOM_COND_PROPERTY)->selection, 0);
        // Clearing an empty list is allowed and changes nothing.
        EXPECT_TRUE(d.Click(IDC_BOM_COND_CLEAR));
        EXPECT_TRUE(clauses.empty());
    });
    EXPECT_TRUE(KrShownErrors().empty());
}

// A clause whose line cannot be made is shown as a failure and is not added: the list and the
// expression box keep showing the same conditions.
TEST_F(BomCondition, AConditionWithoutItsLineIsNotAdded) {
    Run([&](KrUiDialog& d, CBOMConditionPage& page) {
        // This first condition is made while the class still creates the ordinary clause, so the
        // list and the box have content that must survive the failed Add.
        AddCondition(d, L"Null", L"Part.Name", L"Equal", L"first");
        const std::wstring before = d.Text(IDC_BOM_COND_EXPRESSION);
        // While this object lives, a where clause created by its class id is the muted one. The
        // page's code is left as it is, and only the object it receives differs.
        KrScopedClass muted(CLSID_KrDalWhereClause, [](IUnknown** pp) {
            *pp = static_cast<IKrDalWhereClause*>(new MutedLogicClause);
            return S_OK;
        });
        // The earlier choices still stand, so this click tries to add the same condition again. It
        // gets as far as building the line and fails there.
        EXPECT_TRUE(d.Click(IDC_BOM_COND_ADD));
        EXPECT_EQ(page.GetSheet()->m_lstWhereClause.size(), 1u);
        EXPECT_EQ(d.Text(IDC_BOM_COND_EXPRESSION), before);
    });
    auto shown = KrShownErrors();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].records.size(), 1u);
    // The code is the one returned by the muted getter, so the page passes on the original failure
    // and does not replace it with a general one.
    EXPECT_EQ(shown[0].records[0].code, E_ACCESSDENIED);
    // The source text is compared as a whole, so this expectation has to follow any change in what
    // the page reports as its source.
    EXPECT_EQ(shown[0].records[0].source, L"BOMConditionPage:415");
}

TEST_F(BomCondition, SavedSetsRoundTrip) {
    // Written before the dialog opens, so abc is in the list of names from the start. It holds no
    // conditions, which is used further down.
    m_folder.Write("config/bufdata/abc.cbom", "<query><condition/></query>");
    Run([&](KrUiDialog& d, CBOMConditionPage& page) {
        auto& clauses = page.GetSheet()->m_lstWhereClause;
        AddCondition(d, L"Null", L"Part.Material", L"Equal", L"Steel", IDC_BOM_COND_OR);
        AddCondition(d, L"Made by", L"Maker.Country", L"Unequal", L"DE");
        // A value of another type is written as its text and read back as text.
        clauses.push_back(MakeClause({1, 1, L"", L"", L"Name", 4, 0, CComVariant(42L)}));
        // "ab" is a prefix of the listed "abc": the file is written, no entry is added.
        ASSERT_TRUE(d.Type(IDC_BOM_COND_SAVE_NAME, L"ab"));
        EXPECT_TRUE(d.Click(IDC_BOM_COND_SAVE));
        EXPECT_EQ(Entries(d, IDC_BOM_COND_SAVE_NAME), std::vector<std::wstring>{L"abc"});
        ASSERT_TRUE(d.Type(IDC_BOM_COND_SAVE_NAME, L"set1"));
        EXPECT_TRUE(d.Click(IDC_BOM_COND_SAVE));
        EXPECT_EQ(Entries(d, IDC_BOM_COND_SAVE_NAME), (std::vector<std::wstring>{L"abc", L"set1"}));
        // The file is there although its name was not added to the list, so the list alone does
        // not tell which sets exist on disk.
        EXPECT_TRUE(m_folder.Exists("config/bufdata/ab.cbom"));

        // The saved file is read with an XML parser of the test's own, apart from the page's
        // loading, so an error made alike in saving and loading would still show.
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(m_folder.PathOf("config/bufdata/set1.cbom").c_str()));
        auto items = doc.select_nodes("/query/condition/condition_item");
        ASSERT_EQ(items.size(), 3u);
        std::vector<std::string> names;
        // Names, values and order of the attributes are all compared, which fixes the file format.
        // The second item is the Maker condition: condition_op=1 is Unequal and logic_op=0 is And.
        for (auto a : items[1].node().attributes()) names.push_back(a.name() + std::string("=") + a.value());
        EXPECT_EQ(names, (std::vector<std::string>{"left_parentheses_num=0", "class_name=Maker",
                                                   "class_role=MakerOfPart", "property_name=Country",
                                                   "condition_op=1", "condition_val=DE",
                                                   "right_parentheses_num=0", "logic_op=0"}));
        EXPECT_STREQ(items[2].node().attribute("condition_val").value(), "42");

        // Loading replaces the list; a value comes back as text.
        EXPECT_TRUE(d.Click(IDC_BOM_COND_CLEAR));
        // One condition stands in the list when the set is loaded. Appending would give four
        // clauses, replacing gives the three that are expected.
        AddCondition(d, L"Null", L"Part.Name", L"Equal", L"gone");
        ASSERT_TRUE(d.Choose(IDC_BOM_COND_SAVE_NAME, L"set1"));
        ASSERT_EQ(clauses.size(), 3u);
        CComVariant value;
        clauses.back()->get_op_value1(&value);
        EXPECT_EQ(value.vt, VT_BSTR);
        EXPECT_EQ(std::wstring(value.bstrVal), L"42");
        // Lines made by loading have a blank before the line break, while those made by Add have
        // none. The operators and logic terms are worked out again from the saved codes, as with 4
        // for Less than.
        EXPECT_EQ(d.Text(IDC_BOM_COND_EXPRESSION),
                  L" Part.Material Equal Steel  Or \r\n Maker.Country Unequal DE  And \r\n"
                  L"( Part.Name Less than 42 ) And \r\n");

        // An empty set loads as an empty list.
        ASSERT_TRUE(d.Choose(IDC_BOM_COND_SAVE_NAME, L"abc"));
        EXPECT_TRUE(clauses.empty());
        EXPECT_EQ(d.Text(IDC_BOM_COND_EXPRESSION), L"");

        // Delete removes the chosen set and its file, selects the first entry and loads nothing.
        ASSERT_TRUE(d.Choose(IDC_BOM_COND_SAVE_NAME, L"set1"));
        EXPECT_TRUE(d.Click(IDC_BOM_COND_DELETE));
        EXPECT_FALSE(m_folder.Exists("config/bufdata/set1.cbom"));
        EXPECT_EQ(Entries(d, IDC_BOM_COND_SAVE_NAME), std::vector<std::wstring>{L"abc"});
        EXPECT_EQ(d.Control(IDC_BOM_COND_SAVE_NAME)->selection, 0);
        // The entry now selected is abc, an empty set. Had the deletion loaded it, the list would
        // be empty, so three clauses show that it was only selected.
        EXPECT_EQ(clauses.size(), 3u);
    });
    EXPECT_TRUE(KrShownErrors().empty());
}

// Names that would leave "bufdata" are refused with a message: nothing is written or deleted, the
// list of names is unchanged.
TEST_F(BomCondition, NamesThatLeaveTheFolderAreRefused) {
    // This file lies one folder above the saved sets, just where ..\victim and ../victim would
    // lead. It must still be there after both the save and the delete.
    m_folder.Write("config/victim.cbom", "<query><condition/></query>");
    m_folder.Write("config/bufdata/keep.cbom", "<query><condition/></query>");
    // The names cover the parent folder with either separator, a subfolder, a drive prefix, and
    // two dots alone or inside a name. Each one gets a dialog of its own, so the message count
    // starts at zero.
    for (const wchar_t* name : {L"..\\victim", L"../victim", L"sub/x", L"C:x", L"..", L"a..b"}) {
        SCOPED_TRACE(Narrow(name));
        std::vector<std::wstring> messages;
        Run(
            [&](KrUiDialog& d, CBOMConditionPage&) {
                // With a condition in the list there is something to save, so an empty list cannot
                // be the reason that no file appears.
                AddCondition(d, L"Null", L"Part.Name", L"Equal", L"x");
                ASSERT_TRUE(d.Type(IDC_BOM_COND_SAVE_NAME, name));
                EXPECT_TRUE(d.Click(IDC_BOM_COND_SAVE));
                EXPECT_EQ(Entries(d, IDC_BOM_COND_SAVE_NAME), std::vector<std::wstring>{L"keep"});
                // Delete with the entry chosen and then a bad name typed does not delete either.
                ASSERT_TRUE(d.Choose(IDC_BOM_COND_SAVE_NAME, L"keep"));
                SendMessageW(d.Control(IDC_BOM_COND_SAVE_NAME)->hwnd, WM_SETTEXT, 0,
                             reinterpret_cast<LPARAM>(name));
                EXPECT_TRUE(d.Click(IDC_BOM_COND_DELETE));
            },
            &messages);
        // One message comes from Save and one from Delete. They stand in the order of the clicks,
        // and the wording is checked for the first.
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_NE(messages[0].find(L"may not contain"), std::wstring::npos) << Narrow(messages[0]);
        EXPECT_TRUE(m_folder.Exists("config/victim.cbom"));
        EXPECT_TRUE(m_folder.Exists("config/bufdata/keep.cbom"));
        // Counting the folder's entries also catches a file written under a changed name, which
        // looking for keep.cbom alone would miss.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.PathOf("config/bufdata")), {}),
                  1);
    }
}

// A broken or vanished set shows what is wrong and keeps the conditions shown before.
TEST_F(BomCondition, ABrokenSetKeepsTheConditionsShown) {
    // The text ends inside a tag, so it cannot be parsed as XML. The page lists sets by file name,
    // so the entry can still be chosen.
    m_folder.Write("config/bufdata/broken.cbom", "<query><condition><condition_item");
    m_folder.Write("config/bufdata/gone.cbom", "<query><condition/></query>");
    for (const char* which : {"broken", "gone"}) {
        SCOPED_TRACE(which);
        std::vector<std::wstring> messages;
        Run(
            [&](KrUiDialog& d, CBOMConditionPage& page) {
                // The set has to exist when the page fills its list and be missing when it is
                // chosen, so it is removed only once the dialog is up. This happens in both
                // rounds.
                std::filesystem::remove(m_folder.PathOf("config/bufdata/gone.cbom"));
                AddCondition(d, L"Null", L"Part.Name", L"Equal", L"kept");
                const std::wstring before = d.Text(IDC_BOM_COND_EXPRESSION);
                // Widens the name character by character, which is enough for these plain ASCII
                // names.
                ASSERT_TRUE(d.Choose(IDC_BOM_COND_SAVE_NAME, std::wstring(which, which + strlen(which))));
                EXPECT_EQ(page.GetSheet()->m_lstWhereClause.size(), 1u);
                EXPECT_EQ(d.Text(IDC_BOM_COND_EXPRESSION), before);
                // The page's member is checked beside the control. If the two differed, a later
                // data exchange could put the other text into the box.
                EXPECT_EQ(page.m_strExpression, CString(before.c_str()));
            },
            &messages);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(L".cbom"), std::wstring::npos) << Narrow(messages[0]);
        // The action removed this file, so it is written again. Without it the second round would
        // open a page that does not list gone.
        m_folder.Write("config/bufdata/gone.cbom", "<query><condition/></query>");
    }
}

}  // namespace
