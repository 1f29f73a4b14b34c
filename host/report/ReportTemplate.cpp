/*
 * Turns a report definition in XML into a KrReportTemplateDef and serves it through COM objects. A
 * caller sets type and name on the template object and then calls load, which finds the file,
 * parses it and takes over the new definition; until that succeeds the getters answer from an
 * empty one. Cell objects are made anew for each request, the list on its first request and the
 * option during load, and the last two are kept until the next successful load. These objects copy
 * what they need from the definition, so they stay usable after the template reloads or goes away.
 */
#include "host/report/ReportTemplate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include "host/com/ClassRegistry.h"
#include "host/com/DispatchHelper.h"
#include "host/com/ComObject.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/objects/PlatformArray.h"
#include "host/win/kernel/PathLayer.h"
#include "host/win/kernel/Utf.h"

namespace {

// The explicit length keeps embedded nulls and turns empty text into a zero-length BSTR instead of
// null, so a null from the allocation can only mean lack of memory. The caller frees the string.
HRESULT HandText(const std::wstring& text, BSTR* p) {
    if (p == nullptr) return E_POINTER;
    *p = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *p ? S_OK : E_OUTOFMEMORY;
}

// VARIANT_TRUE is -1, so a bool cast straight to VARIANT_BOOL would give 1 and fail a comparison
// with it.
HRESULT HandFlag(bool flag, VARIANT_BOOL* p) {
    if (p == nullptr) return E_POINTER;
    *p = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// pugixml reads a missing attribute as "", so absent and empty attributes both end up as empty
// text.
std::wstring Wide(const char* utf8) { return KrFromUtf8(utf8 ? utf8 : ""); }

bool IsYes(const char* text) {
    std::string t = text ? text : "";
    // The cast keeps bytes above 0x7F, such as parts of a UTF-8 character, from reaching tolower
    // as negative values, for which its behaviour is undefined.
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "Yes" and "TRUE" count after lower-casing; a missing attribute, "on" or " yes" with its
    // blank is false.
    return t == "yes" || t == "true" || t == "1";
}

// No method changes m_def after construction, so the getters give the same answer for the object's
// whole life.
class KrReportCell final : public KrComObject<IKrMetaReportCell> {
public:
    explicit KrReportCell(KrReportCellDef def) : m_def(std::move(def)) {}
    HRESULT STDMETHODCALLTYPE get_location(BSTR* p) override { return HandText(m_def.location, p); }
    HRESULT STDMETHODCALLTYPE get_script(BSTR* p) override { return HandText(m_def.script, p); }
    HRESULT STDMETHODCALLTYPE get_class_name(BSTR* p) override { return HandText(m_def.className, p); }
    HRESULT STDMETHODCALLTYPE get_role_name(BSTR* p) override { return HandText(m_def.roleName, p); }
    HRESULT STDMETHODCALLTYPE get_property_name(BSTR* p) override { return HandText(m_def.propertyName, p); }
    HRESULT STDMETHODCALLTYPE get_hyperlink_flag(VARIANT_BOOL* p) override { return HandFlag(m_def.hyperlink, p); }

private:
    KrReportCellDef m_def;
};

class KrReportListItem final : public KrComObject<IKrMetaReportListItem> {
public:
    explicit KrReportListItem(KrReportColumnDef def) : m_def(std::move(def)) {}
    HRESULT STDMETHODCALLTYPE get_name(BSTR* p) override { return HandText(m_def.name, p); }
    HRESULT STDMETHODCALLTYPE get_index(BSTR* p) override { return HandText(m_def.index, p); }
    HRESULT STDMETHODCALLTYPE get_script(BSTR* p) override { return HandText(m_def.script, p); }
    HRESULT STDMETHODCALLTYPE get_class_name(BSTR* p) override { return HandText(m_def.className, p); }
    HRESULT STDMETHODCALLTYPE get_role_name(BSTR* p) override { return HandText(m_def.roleName, p); }
    HRESULT STDMETHODCALLTYPE get_property_name(BSTR* p) override { return HandText(m_def.propertyName, p); }
    HRESULT STDMETHODCALLTYPE get_output_class_name(BSTR* p) override {
        return HandText(m_def.outputClassName, p);
    }
    HRESULT STDMETHODCALLTYPE get_hyperlink_flag(VARIANT_BOOL* p) override { return HandFlag(m_def.hyperlink, p); }

private:
    KrReportColumnDef m_def;
};

// The items are built once in the constructor, so repeated calls of get_all_items offer the same
// column objects, in the order of the definition.
class KrReportList final : public KrComObject<IKrMetaReportList> {
public:
    KrReportList(std::wstring location, const std::vector<KrReportColumnDef>& columns)
        : m_location(std::move(location)) {
        for (const auto& c : columns) {
            // The slot is made before the object, so a failing growth of the vector cannot leak an
            // item. Attach then adopts the pointer without AddRef; plain assignment would add a
            // second reference that nobody gives back.
            m_columns.emplace_back();
            m_columns.back().Attach(new KrReportListItem(c));
        }
    }
    HRESULT STDMETHODCALLTYPE get_location(BSTR* p) override { return HandText(m_location, p); }
    HRESULT STDMETHODCALLTYPE get_all_items(VARIANT* pItems) override {
        if (pItems == nullptr) return E_POINTER;
        // These pointers are only borrowed: m_columns holds the references while the array is
        // made.
        std::vector<IDispatch*> items;
        for (auto& c : m_columns) items.push_back(c.p);
        return KrMakeArrayVariant(items, pItems);
    }

private:
    std::wstring m_location;
    std::vector<CComPtr<IKrMetaReportListItem>> m_columns;
};

class KrReportOption final : public KrComObject<IKrMetaReportOption> {
public:
    explicit KrReportOption(const KrReportTemplateDef& def) : m_merge(def.merge), m_options(def.options) {
        if (def.hasControl) {
            // If the body cannot be created m_control stays null, which a caller sees just as it
            // sees a template without a control.
            if (SUCCEEDED(CoCreateInstance(CLSID_KrProcedureBody, nullptr, CLSCTX_INPROC_SERVER,
                                           __uuidof(IKrProcedureBody), reinterpret_cast<void**>(&m_control)))) {
                m_control->put_body_type(def.controlBodyType);
                m_control->put_body_name(CComBSTR(def.controlBody.c_str()));
                m_control->put_procedure_type(def.controlProcedureType);
                m_control->put_procedure_name(CComBSTR(def.controlProcedure.c_str()));
            }
        }
    }
    HRESULT STDMETHODCALLTYPE get_merge_flag(VARIANT_BOOL* p) override { return HandFlag(m_merge, p); }
    HRESULT STDMETHODCALLTYPE get_propagation_control(IKrProcedureBody** pp) override {
        if (pp == nullptr) return E_POINTER;
        *pp = m_control;
        // The caller gets a reference of its own and must release it; a null control is a valid
        // answer with S_OK.
        if (*pp) (*pp)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_propagation_control(IKrProcedureBody* pBody) override {
        // The smart pointer releases the former body and takes a reference on the new one; null
        // removes the control. The parsed definition is not touched, so the next load starts from
        // the file's control again.
        m_control = pBody;
        return S_OK;
    }
    // The first option of the name wins when names repeat. An unknown name is no error: the result
    // is S_OK with a null property, so callers must test the pointer as well. Values go out as
    // text, so "5" arrives as a string and not as a number.
    HRESULT STDMETHODCALLTYPE get_option_item_by(BSTR bstrName, IKrProperty** pp) override {
        if (pp == nullptr) return E_POINTER;
        *pp = nullptr;
        // SysStringLen gives 0 for null, so a null name is looked up as the empty name.
        const std::wstring name(bstrName ? bstrName : L"", SysStringLen(bstrName));
        for (const auto& o : m_options) {
            if (o.name != name) continue;  // option names are read as spelt
            CComVariant value(o.value.c_str());
            return KrNewProperty(o.name, value, pp);
        }
        return S_OK;
    }

private:
    bool m_merge;
    std::vector<KrReportOptionDef> m_options;
    CComPtr<IKrProcedureBody> m_control;
};

// A name must stay a plain file name of its folder.
bool IsPlainName(const std::wstring& name) {
    // "a/b" and "C:x" fail here because of their separator or colon. ".." gets past this test and
    // fails the next one, as it holds nothing but dots and blanks, while "a..b" passes both.
    if (name.empty() || name.find_first_of(L"\\/:") != std::wstring::npos) return false;
    return name.find_first_not_of(L". ") != std::wstring::npos;
}

// m_type and m_name are the input of the next load, whereas m_def, m_option and m_list belong to
// the last successful one. Changing the name therefore changes what get_name answers at once, but
// not the cells or columns.
class KrReportTemplate final : public KrComObject<IKrMetaReportTemplate> {
public:
    KR_DISPATCH_BY_TABLE(Table())

    HRESULT STDMETHODCALLTYPE put_type(LONG nType) override {
        // The range is checked in Load, so a bad type is accepted here and reported only there.
        m_type = nType;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_name(BSTR bstrName) override {
        m_name.assign(bstrName ? bstrName : L"", SysStringLen(bstrName));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE load() override {
        try {
            // An exception must not cross the COM boundary, so running out of memory becomes an
            // HRESULT.
            return Load();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    HRESULT STDMETHODCALLTYPE get_name(BSTR* p) override { return HandText(m_name, p); }
    HRESULT STDMETHODCALLTYPE get_option(IKrMetaReportOption** pp) override {
        if (pp == nullptr) return E_POINTER;
        *pp = m_option;
        if (*pp) (*pp)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_report_list(IKrMetaReportList** pp) override {
        if (pp == nullptr) return E_POINTER;
        // Unlike the option, the list is never null: a definition without a list element gives one
        // with an empty location and no columns.
        if (!m_list) m_list.Attach(new KrReportList(m_def.listLocation, m_def.columns));
        *pp = m_list;
        (*pp)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_all_report_cells(VARIANT* pCells) override {
        if (pCells == nullptr) return E_POINTER;
        // cells keeps the new objects alive while items merely borrows them. It lets go on return,
        // so the array must hold references of its own by then.
        std::vector<CComPtr<IKrMetaReportCell>> cells;
        std::vector<IDispatch*> items;
        for (const auto& c : m_def.cells) {
            cells.emplace_back();
            cells.back().Attach(new KrReportCell(c));
            items.push_back(cells.back().p);
        }
        return KrMakeArrayVariant(items, pCells);
    }

    // The reference follows the object: a later load changes what it shows, so callers that keep
    // the data copy it.
    const KrReportTemplateDef& Def() const { return m_def; }

private:
    // The first regular file that opens decides. If it does not parse, load fails with that error
    // and does not try the next folder, and the earlier definition stays in force.
    HRESULT Load() {
        // The name is checked before it becomes part of a path, since it is joined to the folder
        // unchanged.
        if (!IsPlainName(m_name)) return E_INVALIDARG;
        if (m_type < 0 || m_type > 2) return E_INVALIDARG;
        const std::wstring base = KrCurrentPlatform().Folders().appUserData;
        if (base.empty()) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        std::vector<std::wstring> folders;
        // The order is the order of search: for type 1 and the name "Parts", xml\Parts.report.xml
        // is tried before xls\Parts.report.xml.
        if (m_type == KR_REPORT_OUTPUT_XML) folders.push_back(L"xml");
        folders.push_back(L"xls");
        for (const auto& folder : folders) {
            const std::string path =
                KrResolvePath(base + L"\\template\\reports\\" + folder + L"\\" + m_name + L".report.xml");
            // Only a regular file is a template: opening does not wait for a pipe's writer.
            const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat info {};
            // The check is made on the open descriptor, not on the path, so it concerns the very
            // file that is read. fdopen owns the descriptor only when it succeeds; otherwise it
            // has to be closed by hand below.
            FILE* f = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? ::fdopen(fd, "rb") : nullptr;
            if (f == nullptr) {
                ::close(fd);
                continue;
            }
            // An empty file is not skipped: it gives empty text, which the parse refuses.
            std::string text;
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
            fclose(f);
            // Parsing into a local keeps m_def and the objects made from it intact if the text
            // turns out bad.
            KrReportTemplateDef def;
            std::wstring why;
            HRESULT hr = KrParseReportTemplate(text, def, why);
            if (FAILED(hr)) return hr;
            m_def = std::move(def);
            // Both objects were built from the former definition. The list is rebuilt on demand,
            // but the option is made now, which needs m_def to be in place already.
            m_list.Release();
            m_option.Release();
            if (m_def.hasOption) m_option.Attach(new KrReportOption(m_def));
            return S_OK;
        }
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }

    // Late-bound callers, such as scripts, reach only the name; everything else needs the
    // interface itself.
    static const KrDispatchTable<KrReportTemplate>& Table() {
        using Self = KrReportTemplate;
        static const auto table = KrDispatchTable<Self>(L"ReportTemplate").Get(
            L"name", [](Self& s, KrDispArgs, VARIANT* r) {
                // If the string cannot be allocated get_name has stored null, and a VT_BSTR
                // holding null can still be cleared.
                r->vt = VT_BSTR;
                return s.get_name(&r->bstrVal);
            });
        return table;
    }

    // Without a put_type call the search covers the xls folder alone.
    LONG m_type = 0;
    std::wstring m_name;
    KrReportTemplateDef m_def;
    CComPtr<IKrMetaReportOption> m_option;
    CComPtr<IKrMetaReportList> m_list;
};

const KrClassRegistration templateClass(CLSID_KrMetaReportTemplate, [](IUnknown** pp) {
    *pp = static_cast<IKrMetaReportTemplate*>(new KrReportTemplate);
    return S_OK;
});

}  // namespace

// On failure def is left as it was and why says the reason; on success why is not touched. Missing
// attributes and elements are no errors, they leave empty text, false or 0.
HRESULT KrParseReportTemplate(const std::string& xml, KrReportTemplateDef& def, std::wstring& why) {
    pugi::xml_document doc;
    // pugixml detects the encoding of the buffer and keeps its strings in UTF-8, which is what
    // Wide expects.
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        why = L"not well-formed: " + Wide(parsed.description());
        return E_INVALIDARG;
    }
    pugi::xml_node root = doc.child("report-template");
    if (!root) {
        why = L"the root element is not report-template";
        return E_INVALIDARG;
    }
    def = KrReportTemplateDef();
    def.merge = IsYes(root.attribute("merge").value());
    // What counts is that merge is present, not its value: merge="no" still gives the template an
    // option object, whose merge flag is false.
    def.hasOption = root.attribute("merge") || root.child("option") || root.child("propagation-control");
    if (pugi::xml_node walk = root.child("walk")) {
        std::wstring links = Wide(walk.attribute("links").value());
        size_t start = 0;
        // Empty pieces between separators are dropped. For "A, B" the pieces are [0,1) "A", [2,2)
        // skipped and [3,4) "B"; start then becomes 5 and the loop ends.
        while (start < links.size()) {
            size_t end = links.find_first_of(L" ,;", start);
            if (end == std::wstring::npos) end = links.size();
            if (end > start) def.walkLinks.push_back(links.substr(start, end - start));
            start = end + 1;
        }
    }
    for (pugi::xml_node o : root.children("option"))
        def.options.push_back({Wide(o.attribute("name").value()), Wide(o.attribute("value").value())});
    if (pugi::xml_node c = root.child("propagation-control")) {
        def.hasControl = true;
        def.controlBodyType = c.attribute("body-type").as_int(0);
        def.controlBody = Wide(c.attribute("body").value());
        def.controlProcedureType = c.attribute("procedure-type").as_int(0);
        def.controlProcedure = Wide(c.attribute("procedure").value());
    }
    // Only direct children of the root are read, in document order, which is also the order of the
    // cells handed out.
    for (pugi::xml_node c : root.children("cell")) {
        KrReportCellDef cell;
        cell.location = Wide(c.attribute("location").value());
        cell.script = Wide(c.attribute("script").value());
        cell.className = Wide(c.attribute("class").value());
        cell.roleName = Wide(c.attribute("role").value());
        cell.propertyName = Wide(c.attribute("property").value());
        cell.hyperlink = IsYes(c.attribute("hyperlink").value());
        def.cells.push_back(std::move(cell));
    }
    // child() finds the first element of the name, so a second list, like a second walk or
    // propagation-control, has no effect.
    if (pugi::xml_node list = root.child("list")) {
        def.listLocation = Wide(list.attribute("location").value());
        for (pugi::xml_node c : list.children("column")) {
            KrReportColumnDef column;
            column.name = Wide(c.attribute("name").value());
            column.index = Wide(c.attribute("index").value());
            column.script = Wide(c.attribute("script").value());
            column.className = Wide(c.attribute("class").value());
            column.roleName = Wide(c.attribute("role").value());
            column.propertyName = Wide(c.attribute("property").value());
            column.outputClassName = Wide(c.attribute("output-class").value());
            column.hyperlink = IsYes(c.attribute("hyperlink").value());
            def.columns.push_back(std::move(column));
        }
    }
    return S_OK;
}

std::vector<std::wstring> KrReportWalkLinks(IKrMetaReportTemplate* pTemplate) {
    // The cast gives null for a null pointer as well as for another implementation of the
    // interface. The links are returned as a copy, so a later load does not disturb them.
    auto* impl = dynamic_cast<KrReportTemplate*>(pTemplate);
    return impl ? impl->Def().walkLinks : std::vector<std::wstring>();
}
