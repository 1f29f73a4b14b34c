// KrTestResources (host/testing/Resources.h): every resource added is a one-entry table of its
// own, kept in a deque, so that nothing found earlier moves when more is added.
#include <deque>
#include <string>
#include <vector>

#include "host/testing/Resources.h"

// Owns everything the registered tables point to. Tables hold raw pointers into these members, so
// an entry must neither move nor change its buffers once registered.
struct KrTestResources::Impl {
    struct Entry {
        KrResString string{};
        KrResDialog dialog{};
        KrResMenu menu{};
        KrResBlob blob{};
        // Backing arrays for the dialog, menu and blob records, which hold only a pointer and a
        // count.
        std::vector<KrResControl> controls;
        std::vector<KrResMenuItem> items;
        std::string bytes;
        KrResourceTable table{};
    };

    HINSTANCE module = nullptr;
    std::unique_ptr<char> fakeHandle;  // a unique address while the object lives
    std::deque<std::wstring> texts;    // a deque keeps its elements where they are when it grows
    std::deque<Entry> entries;

    // The pointer stays good until the object dies. A vector would not do here: a short string
    // keeps its characters inside the string object, so moving it on growth would leave the
    // pointer dangling.
    const wchar_t* Keep(std::wstring text) { return texts.emplace_back(std::move(text)).c_str(); }

    // Called last by each adder, once the entry's record, pointer and count are filled in, because
    // the table can be found from then on.
    void Register(Entry& e) {
        e.table.moduleName = "test";
        KrRegisterResourceTable(module, &e.table);
    }
};

KrTestResources::KrTestResources() : m_impl(std::make_unique<Impl>()) {
    // The handle is just the address of this byte, distinct from that of any other live object; it
    // does not point to a loaded module.
    m_impl->fakeHandle = std::make_unique<char>();
    m_impl->module = reinterpret_cast<HINSTANCE>(m_impl->fakeHandle.get());
}

KrTestResources::KrTestResources(HINSTANCE module) : m_impl(std::make_unique<Impl>()) {
    m_impl->module = module;
}

KrTestResources::~KrTestResources() {
    // Runs before m_impl is destroyed, so each table is withdrawn while its memory still exists.
    for (Impl::Entry& e : m_impl->entries) KrUnregisterResourceTable(m_impl->module, &e.table);
}

HINSTANCE KrTestResources::Instance() const { return m_impl->module; }

KrTestResources& KrTestResources::String(UINT id, std::wstring text, LANGID lang) {
    Impl::Entry& e = m_impl->entries.emplace_back();
    e.string = {lang, id, m_impl->Keep(std::move(text))};
    e.table.strings = &e.string;
    e.table.stringCount = 1;
    m_impl->Register(e);
    return *this;
}

KrTestResources& KrTestResources::Dialog(KrTestDialog d) {
    Impl::Entry& e = m_impl->entries.emplace_back();
    // All controls go in before data() is taken below, since a later push_back could reallocate
    // the array. The caller's strings are moved out, which is fine because d is a by-value copy.
    for (KrTestControl& c : d.controls)
        e.controls.push_back({m_impl->Keep(std::move(c.className)), m_impl->Keep(std::move(c.text)), c.id,
                              c.style, c.exStyle, c.x, c.y, c.cx, c.cy});
    e.dialog = {d.lang,
                d.id,
                m_impl->Keep(std::move(d.caption)),
                d.style,
                d.exStyle,
                d.x,
                d.y,
                d.cx,
                d.cy,
                m_impl->Keep(std::move(d.fontName)),
                d.fontSize,
                m_impl->Keep(std::move(d.menuName)),
                e.controls.data(),
                static_cast<int>(e.controls.size()),
                L""};
    e.table.dialogs = &e.dialog;
    e.table.dialogCount = 1;
    m_impl->Register(e);
    return *this;
}

KrTestResources& KrTestResources::Menu(UINT id, std::vector<KrTestMenuItem> items, LANGID lang) {
    Impl::Entry& e = m_impl->entries.emplace_back();
    for (KrTestMenuItem& i : items)
        e.items.push_back({i.depth, i.popup, i.separator, i.id, m_impl->Keep(std::move(i.text)), i.flags});
    e.menu = {lang, id, e.items.data(), static_cast<int>(e.items.size())};
    e.table.menus = &e.menu;
    e.table.menuCount = 1;
    m_impl->Register(e);
    return *this;
}

KrTestResources& KrTestResources::Blob(std::wstring type, UINT id, std::string data, LANGID lang) {
    Impl::Entry& e = m_impl->entries.emplace_back();
    // The bytes move into the entry first and the pointer is taken from there: a short string's
    // characters change address when it is moved. The size is passed along, so zero bytes inside
    // the data are kept.
    e.bytes = std::move(data);
    e.blob = {lang, m_impl->Keep(std::move(type)), id, reinterpret_cast<const unsigned char*>(e.bytes.data()),
              e.bytes.size()};
    e.table.blobs = &e.blob;
    e.table.blobCount = 1;
    m_impl->Register(e);
    return *this;
}
