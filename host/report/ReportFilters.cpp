/*
 * Decides whether a report result item passes a list of filters, and supplies the COM objects that
 * describe those filters. Callers fill where clauses with a property, an operator and a value, and
 * gather them in an expression item, or give a procedure item a body to run. For an expression,
 * each clause is first worked out to true or false against the item, reading from the object, its
 * link or linked objects; the resulting tokens are then parsed with And binding closer than Or.
 * The clause objects are read anew at each evaluation, so later changes to them take effect.
 */
#include "host/report/ReportFilters.h"

#include <MetaModelAccess.h>
#include <ObjectModelAccess.h>
#include <VariantAid.h>

#include <cwctype>
#include <string>

#include "host/com/ClassRegistry.h"
#include "host/com/DispatchHelper.h"
#include "host/com/ComObject.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/objects/OtlValue.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"
#include "host/plm/store/Database.h"
#include "host/plm/store/Model.h"
#include "host/plm/store/StoreText.h"

namespace {

// Allocates a new BSTR that the caller must free. The explicit length keeps embedded nulls, and an
// empty text still gives a non-null BSTR, so a null result means that memory ran out.
HRESULT HandText(const std::wstring& text, BSTR* p) {
    if (p == nullptr) return E_POINTER;
    *p = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *p ? S_OK : E_OUTOFMEMORY;
}
// A null BSTR counts as an empty string: SysStringLen gives 0 for it, and the literal spares the
// constructor a null pointer.
std::wstring TextOf(BSTR b) { return std::wstring(b ? b : L"", SysStringLen(b)); }

// One condition of an expression, held as plain values with no checking on the way in; a bad
// operator code shows up only when Compare runs. An untouched clause has operator 0 (=) and logic
// 0 (And) and no parentheses.
class KrWhereClause final : public KrComObject<IKrDalWhereClause> {
public:
    KrWhereClause() = default;
    HRESULT STDMETHODCALLTYPE get_left_splitter_num(SHORT* p) override { return Get(m_left, p); }
    HRESULT STDMETHODCALLTYPE put_left_splitter_num(SHORT n) override { return Set(m_left, n); }
    HRESULT STDMETHODCALLTYPE get_class_name(BSTR* p) override { return HandText(m_class, p); }
    HRESULT STDMETHODCALLTYPE put_class_name(BSTR b) override { return Set(m_class, TextOf(b)); }
    HRESULT STDMETHODCALLTYPE get_role_name(BSTR* p) override { return HandText(m_role, p); }
    HRESULT STDMETHODCALLTYPE put_role_name(BSTR b) override { return Set(m_role, TextOf(b)); }
    HRESULT STDMETHODCALLTYPE get_property_name(BSTR* p) override { return HandText(m_property, p); }
    HRESULT STDMETHODCALLTYPE put_property_name(BSTR b) override { return Set(m_property, TextOf(b)); }
    HRESULT STDMETHODCALLTYPE get_op_symbol(LONG* p) override { return Get(m_op, p); }
    HRESULT STDMETHODCALLTYPE put_op_symbol(LONG n) override { return Set(m_op, n); }
    HRESULT STDMETHODCALLTYPE get_op_value1(VARIANT* p) override {
        if (p == nullptr) return E_POINTER;
        // Clearing reads the old content of the VARIANT, so the caller must pass an initialized
        // one. Whatever it held is released before the copy goes in.
        VariantClear(p);
        return VariantCopy(p, &m_value);
    }
    HRESULT STDMETHODCALLTYPE put_op_value1(VARIANT* p) override {
        if (p == nullptr) return E_POINTER;
        return m_value.Copy(p);
    }
    HRESULT STDMETHODCALLTYPE get_right_splitter_num(SHORT* p) override { return Get(m_right, p); }
    HRESULT STDMETHODCALLTYPE put_right_splitter_num(SHORT n) override { return Set(m_right, n); }
    HRESULT STDMETHODCALLTYPE get_logic_op_symbol(LONG* p) override { return Get(m_logic, p); }
    HRESULT STDMETHODCALLTYPE put_logic_op_symbol(LONG n) override { return Set(m_logic, n); }

private:
    template <class T>
    static HRESULT Get(const T& v, T* p) {
        if (p == nullptr) return E_POINTER;
        *p = v;
        return S_OK;
    }
    template <class T>
    static HRESULT Set(T& v, T n) {
        // The argument was taken by value, so a string built by TextOf is moved into the field
        // without another copy.
        v = std::move(n);
        return S_OK;
    }
    SHORT m_left = 0, m_right = 0;
    std::wstring m_class, m_role, m_property;
    LONG m_op = 0, m_logic = 0;
    CComVariant m_value;
};

// Holds its clauses in the order they were added, which is the order of the expression. It keeps a
// reference to each clause object, not a snapshot of its values.
class KrExpressionFilterItem final : public KrComObject<IKrCslReportExpressionFilterItem> {
public:
    HRESULT STDMETHODCALLTYPE add_expression_item(IKrDalWhereClause* p) override {
        if (p == nullptr) return E_POINTER;
        m_clauses.emplace_back(p);
        return S_OK;
    }
    std::vector<CComPtr<IKrDalWhereClause>> m_clauses;

protected:
    // Answers for the base filter interface, which the class template argument does not name, so
    // that the item can be found as a general filter. The procedure item does the same.
    void* ExtraInterface(REFIID riid) override {
        return riid == __uuidof(IKrCslReportFilterItem) ? static_cast<IKrCslReportFilterItem*>(this) : nullptr;
    }
};

class KrProcedureFilterItem final : public KrComObject<IKrCslReportProcedureFilterItem> {
public:
    HRESULT STDMETHODCALLTYPE set_procedure_body(IKrProcedureBody* p) override {
        // Replaces the earlier body and releases it. Null is accepted and leaves the item without
        // a body, and KrReportFiltersKeep then passes over it.
        m_body = p;
        return S_OK;
    }
    CComPtr<IKrProcedureBody> m_body;

protected:
    void* ExtraInterface(REFIID riid) override {
        return riid == __uuidof(IKrCslReportFilterItem) ? static_cast<IKrCslReportFilterItem*>(this) : nullptr;
    }
};

// Lowers case one wchar_t at a time under the current C locale, so the length never changes. Both
// sides of a comparison must go through it to match regardless of case.
std::wstring Fold(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// Converts into a copy so that the caller's value keeps its type. Text that reads as a number
// converts too; on failure d is left as it was.
bool AsNumber(const VARIANT& v, double& d) {
    CComVariant copy;
    if (FAILED(VariantChangeType(&copy, const_cast<VARIANT*>(&v), 0, VT_R8))) return false;
    d = copy.dblVal;
    return true;
}

bool IsEmptyValue(const VARIANT& value) {
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) return true;
    return value.vt == VT_BSTR && SysStringLen(value.bstrVal) == 0;
}

// Compares as numbers when both sides convert, otherwise as case-folded text. So "10" against "9"
// gives order 1 as numbers, where text order would put "10" first. Result is written only for a
// known operator, so callers must look at the HRESULT first.
HRESULT Compare(const VARIANT& value, LONG op, const VARIANT& wanted, bool& result) {
    const std::wstring text = Fold(CVariantHelper::VariantToString(value).GetString());
    const std::wstring want = Fold(CVariantHelper::VariantToString(wanted).GetString());
    // A missing value has no order: it is neither less nor more than anything.
    if (op >= 2 && op <= 5 && IsEmptyValue(value)) {
        result = false;
        return S_OK;
    }
    int order = 0;
    double a = 0, b = 0;
    // VariantChangeType turns VT_EMPTY into 0, so without the first test a missing value would
    // equal a wanted 0. An empty value goes through the text branch instead.
    if (value.vt != VT_EMPTY && AsNumber(value, a) && AsNumber(wanted, b))
        order = a < b ? -1 : a > b ? 1 : 0;
    else
        order = text.compare(want) < 0 ? -1 : text.compare(want) > 0 ? 1 : 0;
    switch (op) {
        case 0: result = order == 0; return S_OK;
        case 1: result = order != 0; return S_OK;
        case 2: result = order > 0; return S_OK;
        case 3: result = order >= 0; return S_OK;
        case 4: result = order < 0; return S_OK;
        case 5: result = order <= 0; return S_OK;
        // The wanted value plays no part here; only the text form of the stored value counts.
        case 6: result = text.empty(); return S_OK;
        case 7: result = text.find(want) != std::wstring::npos; return S_OK;
        // When the wanted text is the longer one, compare takes just the characters there are:
        // "ab" against "abc" is unequal, so the result is false without a separate length check.
        case 8: result = text.compare(0, want.size(), want) == 0; return S_OK;
        // The length test has to come first: the sizes are unsigned, so the subtraction would wrap
        // for a shorter text and compare would throw out_of_range.
        case 9: result = text.size() >= want.size() && text.compare(text.size() - want.size(), want.size(), want) == 0;
            return S_OK;
        case 10: result = text.find(want) == std::wstring::npos; return S_OK;
        default: return E_INVALIDARG;
    }
}

// The stored value of an object's property or a link's attribute; empty when it has none.
HRESULT StoredValue(const kr::store::Database& db, kr::store::Id owner, const std::wstring& name, CComVariant& value) {
    value.Clear();
    auto stored = db.GetProperty(owner, name);
    // An owner without the property is a normal case and leaves the value empty; every other store
    // error becomes E_FAIL.
    if (!stored) return stored.status().code() == kr::store::Code::NoProperty ? S_OK : E_FAIL;
    return KrValueToVariant(stored.value(), &value);
}

// Whether one of the values holds; with none, whether an empty value would.
HRESULT AnyHolds(const kr::store::Database& db, const std::vector<kr::store::Id>& owners, const std::wstring& property,
                 LONG op, const VARIANT& wanted, bool& holds) {
    holds = false;
    for (kr::store::Id owner : owners) {
        CComVariant value;
        HRESULT hr = StoredValue(db, owner, property, value);
        if (SUCCEEDED(hr)) hr = Compare(value, op, wanted, holds);
        // Stops at the first owner that satisfies the clause, so later owners are not read. With
        // values "A" and "B", the clause <> "A" holds because of "B".
        if (FAILED(hr) || holds) return hr;
    }
    if (!owners.empty()) return S_OK;
    // With no owners, "is empty" holds, the four order operators do not, and <> holds for a wanted
    // "x".
    return Compare(CComVariant(), op, wanted, holds);
}

// A clause names a property of the item's object (no class, or the class the clause is for: other
// items pass it), an attribute of the link by which the item was reached (the class is a link
// class, no role), or a property of the objects linked to the item's object that take the role and
// are of the class (class and role); of several such objects one that satisfies the clause is
// enough. Where there is nothing to read, the clause compares an empty value.
HRESULT ClauseHolds(IKrDalWhereClause* clause, IKrCslReportResultItem* item, bool& holds) {
    // Stays true for the early return below, where the object is not of the clause's class. In an
    // And chain such a clause changes nothing.
    holds = true;
    CComBSTR cls, role, property;
    LONG op = 0;
    CComVariant wanted;
    HRESULT hr = clause->get_class_name(&cls);
    if (SUCCEEDED(hr)) hr = clause->get_role_name(&role);
    if (SUCCEEDED(hr)) hr = clause->get_property_name(&property);
    if (SUCCEEDED(hr)) hr = clause->get_op_symbol(&op);
    if (SUCCEEDED(hr)) hr = clause->get_op_value1(&wanted);
    if (FAILED(hr)) return hr;
    CComPtr<IKrOtlObject> object;
    hr = item->get_contained_object(&object);
    if (FAILED(hr)) return hr;
    const std::wstring className(cls ? cls.m_str : L"", cls.Length());
    const std::wstring roleName(role ? role.m_str : L"", role.Length());
    const std::wstring propertyName(property ? property.m_str : L"", property.Length());
    const kr::store::Model* model = KrCurrentPlatform().Model();
    const kr::store::Database* db = KrCurrentPlatform().Database();
    const kr::store::Id id = KrIdOf(object);
    // A role, or a class that the model knows as a link class, sends the clause to the store. Any
    // other class name is taken as an object class and handled further down.
    if (!roleName.empty() || (!className.empty() && model && model->FindLinkClass(className))) {
        if (model == nullptr || db == nullptr) return E_UNEXPECTED;
        std::vector<kr::store::Id> owners;
        if (roleName.empty()) {
            // The link by which the item was reached, when it is of the class.
            CComPtr<IKrOtlLink> link;
            hr = item->get_contained_link(&link);
            if (FAILED(hr)) return hr;
            if (link) {
                auto record = db->GetLink(KrIdOf(link));
                if (!record) return E_FAIL;
                // A link of another class adds no owner, so the clause compares an empty value.
                // This differs from an object of another class, for which the clause counts as
                // true.
                if (kr::store::SameName(record.value().linkClass, className)) owners.push_back(record.value().id);
            }
        } else {
            const kr::store::LinkClassDef* link = model->FindLinkByClassAndRole(className, roleName);
            // A class and role that name no link in the model make the clause itself invalid, so
            // this is an error and not a clause that is false.
            if (link == nullptr) return E_INVALIDARG;
            const kr::store::End roleEnd = *kr::store::Model::EndOfRole(*link, roleName);
            // The role belongs to the objects being looked for, so the item's object stands at the
            // opposite end: with the role at A, the search starts from B.
            const kr::store::End objectEnd = roleEnd == kr::store::End::A ? kr::store::End::B : kr::store::End::A;
            auto linked = db->LinkedObjects(id, objectEnd, link->name, roleEnd, roleName);
            if (!linked) return E_FAIL;
            for (const kr::store::LinkedObject& other : linked.value())
                if (model->IsDescendentOrSelfClass(className, other.className)) owners.push_back(other.object);
        }
        return AnyHolds(*db, owners, propertyName, op, wanted, holds);
    }
    COtlObjectRef ref(object);
    if (!className.empty()) {
        CComBSTR own;
        hr = ref.GetClassName(own);
        if (FAILED(hr)) return hr;
        int is = 0;
        hr = CMetaClassRef::IsDescendentOrSelfClass(cls, own, is);
        if (FAILED(hr) || !is) return S_OK;  // not of the clause's class: the clause does not apply
    }
    CComVariant value;
    hr = ref.GetPropertyValue(property, value);
    // A missing property is compared as an empty value, as on the store path, so that "is empty"
    // can hold for it.
    if (hr == KR_E_NO_PROPERTY) {
        value.Clear();
        hr = S_OK;
    }
    if (FAILED(hr)) return hr;
    return Compare(value, op, wanted, holds);
}

// The clauses as an expression: ( and ) from the parenthesis counts, And binding closer than Or.
struct Evaluator {
    std::vector<CComPtr<IKrDalWhereClause>>& clauses;
    IKrCslReportResultItem* item;
    struct Token {
        char kind;  // '(' ')' 'v' '&' '|'
        bool value;
    };
    std::vector<Token> tokens;
    size_t pos = 0;

    // Works out every clause up front, so a clause that fails to read fails the whole expression
    // even if the others would have settled it. For (a Or b) And c, the clauses give the tokens (
    // v | v ) & v.
    HRESULT Tokenize() {
        for (size_t i = 0; i < clauses.size(); ++i) {
            SHORT left = 0, right = 0;
            LONG logic = 0;
            HRESULT hr = clauses[i]->get_left_splitter_num(&left);
            if (SUCCEEDED(hr)) hr = clauses[i]->get_right_splitter_num(&right);
            if (SUCCEEDED(hr)) hr = clauses[i]->get_logic_op_symbol(&logic);
            if (FAILED(hr)) return hr;
            for (SHORT n = 0; n < left; ++n) tokens.push_back({'(', false});
            bool holds = true;
            hr = ClauseHolds(clauses[i], item, holds);
            if (FAILED(hr)) return hr;
            tokens.push_back({'v', holds});
            for (SHORT n = 0; n < right; ++n) tokens.push_back({')', false});
            // The logic code joins a clause to the one after it, so the code of the last clause is
            // ignored. Zero means And, anything else Or.
            if (i + 1 < clauses.size()) tokens.push_back({logic == 0 ? '&' : '|', false});
        }
        return S_OK;
    }
    bool Peek(char k) const { return pos < tokens.size() && tokens[pos].kind == k; }
    HRESULT Primary(bool& v, int depth) {
        // Each open parenthesis adds three nested calls, and one clause may carry thousands of
        // them. The limit stops the recursion before the stack runs out: 1000 nested parentheses
        // pass, 1001 fail.
        if (depth > 1000) return E_INVALIDARG;
        if (Peek('(')) {
            ++pos;
            HRESULT hr = Or(v, depth + 1);
            if (FAILED(hr)) return hr;
            // Covers a parenthesis that is never closed: for the tokens ( v, the list ends here
            // and Peek gives false.
            if (!Peek(')')) return E_INVALIDARG;
            ++pos;
            return S_OK;
        }
        if (!Peek('v')) return E_INVALIDARG;
        v = tokens[pos++].value;
        return S_OK;
    }
    HRESULT And(bool& v, int depth) {
        HRESULT hr = Primary(v, depth);
        while (SUCCEEDED(hr) && Peek('&')) {
            ++pos;
            bool r = false;
            // The right side is parsed even when v is already false, because its tokens must be
            // consumed for pos to stay right. Or does the same.
            hr = Primary(r, depth);
            v = v && r;
        }
        return hr;
    }
    HRESULT Or(bool& v, int depth) {
        HRESULT hr = And(v, depth);
        // Each operand is a whole And chain, which gives And its closer binding: true | false &
        // false is read as true | (false & false) and gives true.
        while (SUCCEEDED(hr) && Peek('|')) {
            ++pos;
            bool r = false;
            hr = And(r, depth);
            v = v || r;
        }
        return hr;
    }
};

// Runs the body with the item as its parameter ITEM and takes the result as a boolean. Each call
// creates its own executor, so no parameter carries over from one item to the next. Keep is
// written only on success.
HRESULT ProcedureKeeps(IKrProcedureBody* body, IKrCslReportResultItem* item, bool& keep) {
    CComPtr<IKrProcedureExecutor> exe;
    HRESULT hr = CoCreateInstance(CLSID_KrProcedureExecutor, nullptr, CLSCTX_INPROC_SERVER,
                                  __uuidof(IKrProcedureExecutor), reinterpret_cast<void**>(&exe));
    if (FAILED(hr)) return hr;
    CComPtr<IDispatch> dispatch;
    // The item is passed as IDispatch, the form in which a VARIANT can carry an object.
    hr = item->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&dispatch));
    if (FAILED(hr)) return hr;
    CComPtr<IKrProperty> parameter;
    hr = KrNewProperty(L"ITEM", CComVariant(dispatch.p), &parameter);
    if (SUCCEEDED(hr)) hr = exe->add_parameter(parameter);
    if (SUCCEEDED(hr)) hr = exe->execute(body);
    CComVariant result;
    if (SUCCEEDED(hr)) hr = exe->get_result(&result);
    if (FAILED(hr)) return hr;
    keep = CVariantHelper::VariantToBool(result) != FALSE;
    return S_OK;
}

// These namespace-scope objects are constructed during static initialization, each tying a class
// id to a function that creates the object. The cast selects the interface through which its
// IUnknown is handed out.
const KrClassRegistration whereClass(CLSID_KrDalWhereClause, [](IUnknown** pp) {
    *pp = static_cast<IKrDalWhereClause*>(new KrWhereClause);
    return S_OK;
});
const KrClassRegistration expressionClass(CLSID_KrCslReportExpressionFilterItem, [](IUnknown** pp) {
    *pp = static_cast<IKrCslReportExpressionFilterItem*>(new KrExpressionFilterItem);
    return S_OK;
});
const KrClassRegistration procedureClass(CLSID_KrCslReportProcedureFilterItem, [](IUnknown** pp) {
    *pp = static_cast<IKrCslReportProcedureFilterItem*>(new KrProcedureFilterItem);
    return S_OK;
});

}  // namespace

HRESULT KrReportFiltersKeep(const std::vector<CComPtr<IKrCslReportFilterItem>>& filters,
                            IKrCslReportResultItem* pItem, bool& keep) {
    keep = true;
    // A filter that drops the item does not end the loop: later filters still run, procedures
    // included, and their errors are still returned. After a failure keep says nothing reliable.
    for (const auto& filter : filters) {
        // The concrete classes are recognized by dynamic_cast, because their clauses and body are
        // not reachable through the filter interface. A null entry or another implementation
        // matches neither branch and has no effect.
        if (auto* expression = dynamic_cast<KrExpressionFilterItem*>(filter.p)) {
            // An expression without clauses keeps everything. Without this skip the parser would
            // find no value and return E_INVALIDARG.
            if (expression->m_clauses.empty()) continue;
            Evaluator e{expression->m_clauses, pItem};
            HRESULT hr = e.Tokenize();
            bool v = true;
            if (SUCCEEDED(hr)) hr = e.Or(v, 0);
            // Or stops at the first token it cannot use, so leftovers mean a closing parenthesis
            // too many: for v ) it ends at position 1 of 2.
            if (SUCCEEDED(hr) && e.pos != e.tokens.size()) hr = E_INVALIDARG;
            if (FAILED(hr)) return hr;
            if (!v) keep = false;
        } else if (auto* procedure = dynamic_cast<KrProcedureFilterItem*>(filter.p)) {
            if (!procedure->m_body) continue;
            bool v = true;
            HRESULT hr = ProcedureKeeps(procedure->m_body, pItem, v);
            if (FAILED(hr)) return hr;
            if (!v) keep = false;
        }
    }
    return S_OK;
}
