// The resource tables of every loaded binary, by instance handle, and lookup in them with the
// language fallback. This is the resource section of the binaries here, so it is process state.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/win/resources/ResourceTable.h"

namespace {

// Keeps the resource tables registered for each instance handle and finds strings, dialogs, menus
// and blobs in them by id and UI language. Registering or unregistering a table rebuilds the
// module's indexes, which hold pointers into the tables, so a table has to outlive its
// registration. The KrFind functions read the UI language, then go through Registry::WithModule,
// which holds the one mutex while Pick and PickLanguage choose an entry. KrFindRawResource also
// stores a record for each resource found, so that repeated calls return the same address.
constexpr WORD kLangNeutral = 0x00;
constexpr LANGID kEnglishUS = 0x0409;
// Windows type numbers whose resources have an index of their own; KrFindRawResource looks up the
// other types among the blobs.
constexpr UINT kTypeMenu = 4;
constexpr UINT kTypeDialog = 5;
constexpr UINT kTypeString = 6;

// Changes only a to z, so type names compare the same in any locale: "Png" becomes "PNG". Null
// becomes an empty string.
std::wstring UpperAscii(const wchar_t* text) {
    std::wstring s = text != nullptr ? text : L"";
    for (wchar_t& c : s)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return s;
}

// Chinese of Hong Kong and Macau reads Traditional, of Singapore Simplified: among the Chinese
// resources those come before the first one listed.
LANGID PreferredSibling(LANGID ui) {
    if (PRIMARYLANGID(ui) != 0x04) return ui;
    switch (SUBLANGID(ui)) {
        case 0x03:  // Hong Kong
        case 0x05:  // Macau
        case 0x1f:  // LANG_CHINESE_TRADITIONAL (0x7c04)
            return 0x0404;
        case 0x00:  // LANG_CHINESE_SIMPLIFIED (0x0004)
        case 0x04:  // Singapore
            return 0x0804;
        default:
            return ui;
    }
}

// Candidates are in registration order; the first of the best tier wins.
template <class T>
const T* PickLanguage(const std::vector<const T*>& candidates, LANGID ui) {
    // Each pass below goes over all candidates before a weaker rule is tried: exact language,
    // preferred sibling, same primary language, neutral, US English, then whatever is listed
    // first. With the UI in 0x0C04 and candidates 0x0804 and 0x0404, the sibling pass picks
    // 0x0404; the primary language pass alone would have taken 0x0804, the first listed.
    if (candidates.empty()) return nullptr;
    auto first = [&](auto&& accepts) -> const T* {
        for (const T* c : candidates)
            if (accepts(c->lang)) return c;
        return nullptr;
    };
    const LANGID sibling = PreferredSibling(ui);
    const T* found = first([&](WORD l) { return l == ui; });
    if (found == nullptr) found = first([&](WORD l) { return l == sibling; });
    if (found == nullptr) found = first([&](WORD l) { return PRIMARYLANGID(l) == PRIMARYLANGID(ui); });
    if (found == nullptr) found = first([&](WORD l) { return PRIMARYLANGID(l) == kLangNeutral; });
    if (found == nullptr) found = first([&](WORD l) { return l == kEnglishUS; });
    return found != nullptr ? found : candidates.front();
}

// The bytes FindResource hands out that are not in a table as they are (a record per found
// resource, and the string blocks, which are built).
struct RawRecord {
    // For a string block raw points into block, so block must not change once raw is set.
    KrResRaw raw{};
    std::vector<wchar_t> block;
};

// The tables of one binary and the indexes built from them. Tables stay in registration order,
// which decides between entries of equal language.
struct Module {
    std::vector<const KrResourceTable*> tables;
    std::unordered_map<UINT, std::vector<const KrResString*>> strings;
    std::unordered_map<UINT, std::vector<const KrResDialog*>> dialogs;
    std::unordered_map<UINT, std::vector<const KrResMenu*>> menus;
    std::map<std::pair<std::wstring, UINT>, std::vector<const KrResBlob*>> blobs;
    // Key: type number (0 for blobs), upper-case type name, id, language asked for.
    std::map<std::tuple<UINT, std::wstring, UINT, LANGID>, std::unique_ptr<RawRecord>> raws;

    // Builds everything anew from tables. raws is cleared too, because its records hold choices
    // made from the former set of tables; a handle from FindResourceW is therefore valid only
    // until the tables of its module change.
    void Reindex() {
        strings.clear();
        dialogs.clear();
        menus.clear();
        blobs.clear();
        raws.clear();
        for (const KrResourceTable* t : tables) {
            for (int i = 0; i < t->stringCount; ++i) strings[t->strings[i].id].push_back(&t->strings[i]);
            for (int i = 0; i < t->dialogCount; ++i) dialogs[t->dialogs[i].id].push_back(&t->dialogs[i]);
            for (int i = 0; i < t->menuCount; ++i) menus[t->menus[i].id].push_back(&t->menus[i]);
            for (int i = 0; i < t->blobCount; ++i)
                blobs[{UpperAscii(t->blobs[i].type), t->blobs[i].id}].push_back(&t->blobs[i]);
        }
    }
};

template <class Map>
auto Pick(const Map& map, const typename Map::key_type& key, LANGID ui) {
    auto it = map.find(key);
    using Item = typename Map::mapped_type::value_type;
    // The cast gives both branches the same pointer type; a bare nullptr would not fit the return
    // type deduced from PickLanguage.
    return it == map.end() ? static_cast<Item>(nullptr) : PickLanguage(it->second, ui);
}

class Registry {
public:
    void Register(HINSTANCE h, const KrResourceTable* table) {
        std::lock_guard lock(m_mutex);
        Module& m = m_modules[h];
        // Registering a table twice changes nothing, so existing records and handles stay valid.
        if (std::find(m.tables.begin(), m.tables.end(), table) != m.tables.end()) return;
        m.tables.push_back(table);
        m.Reindex();
    }

    void Unregister(HINSTANCE h, const KrResourceTable* table) {
        std::lock_guard lock(m_mutex);
        auto it = m_modules.find(h);
        if (it == m_modules.end()) return;
        // When the last table goes, the whole entry goes with it. Handles are base addresses, so a
        // binary loaded later at the same address starts with an empty entry.
        std::erase(it->second.tables, table);
        if (it->second.tables.empty())
            m_modules.erase(it);
        else
            it->second.Reindex();
    }

    // Runs f on the module while the mutex is held. f must return a pointer, since an unknown
    // module gives nullptr, and must not call back into the registry, because the mutex is not
    // recursive. A null handle means the main program.
    template <class F>
    auto WithModule(HINSTANCE h, F&& f) -> decltype(f(std::declval<Module&>())) {
        if (h == nullptr) h = KrMainProgramInstance();
        std::lock_guard lock(m_mutex);
        auto it = m_modules.find(h);
        if (it == m_modules.end()) return nullptr;
        return f(it->second);
    }

private:
    std::mutex m_mutex;
    std::map<HINSTANCE, Module> m_modules;
};

// Built on the first call, so KrResourceTableRegistration objects can register during static
// initialisation in whatever order they are constructed.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Returns the address of the stored record. It stays put while other records are added, because
// each record has its own heap allocation.
const KrResRaw* Keep(Module& m, std::tuple<UINT, std::wstring, UINT, LANGID> key,
                     std::unique_ptr<RawRecord> r) {
    auto [it, inserted] = m.raws.try_emplace(std::move(key), std::move(r));
    return &it->second->raw;
}

// A Windows string block: 16 strings, each its length in characters followed by its characters.
std::unique_ptr<RawRecord> StringBlock(const Module& m, UINT block, LANGID ui) {
    auto record = std::make_unique<RawRecord>();
    bool any = false;
    // Block numbers start at 1: block 1 holds ids 0 to 15, block 2 ids 16 to 31. Each string is
    // picked by language on its own, so one block can mix languages.
    for (UINT id = (block - 1) * 16; id < block * 16; ++id) {
        const KrResString* s = Pick(m.strings, id, ui);
        std::wstring_view text = s != nullptr && s->text != nullptr ? s->text : L"";
        any = any || s != nullptr;
        // An id without a string still gets its length of 0, since readers find a string by
        // stepping over the ones before it. If block 2 has only string 17, "OK", it holds 0, 2, O,
        // K and fourteen more zeros, 18 units in all.
        record->block.push_back(static_cast<wchar_t>(text.size()));
        record->block.insert(record->block.end(), text.begin(), text.end());
    }
    if (!any) return nullptr;
    // Set only after the loop, because growing the vector may move its buffer.
    record->raw = {record->block.data(), static_cast<DWORD>(record->block.size() * sizeof(wchar_t))};
    return record;
}

}  // namespace

void KrRegisterResourceTable(HINSTANCE module, const KrResourceTable* table) {
    if (table != nullptr) TheRegistry().Register(module, table);
}

void KrUnregisterResourceTable(HINSTANCE module, const KrResourceTable* table) {
    TheRegistry().Unregister(module, table);
}

const KrResString* KrFindString(HINSTANCE module, UINT id) {
    const LANGID ui = KrGetUILanguage();
    return TheRegistry().WithModule(module, [&](Module& m) { return Pick(m.strings, id, ui); });
}

const KrResDialog* KrFindDialog(HINSTANCE module, UINT id) {
    const LANGID ui = KrGetUILanguage();
    return TheRegistry().WithModule(module, [&](Module& m) { return Pick(m.dialogs, id, ui); });
}

const KrResMenu* KrFindMenu(HINSTANCE module, UINT id) {
    const LANGID ui = KrGetUILanguage();
    return TheRegistry().WithModule(module, [&](Module& m) { return Pick(m.menus, id, ui); });
}

const KrResBlob* KrFindBlob(HINSTANCE module, const wchar_t* type, UINT id) {
    const LANGID ui = KrGetUILanguage();
    // The key is made before the lock is taken, in the same upper-case form that Reindex uses.
    const std::wstring key = UpperAscii(type);
    return TheRegistry().WithModule(module, [&](Module& m) { return Pick(m.blobs, {key, id}, ui); });
}

// Finds a resource by type number or, when that is 0, by type name. The language is part of the
// key, so after a change of UI language a new record is made and the earlier one stays. A failed
// search stores nothing and is repeated on the next call.
const KrResRaw* KrFindRawResource(HINSTANCE module, UINT typeNumber, const wchar_t* typeName, UINT id) {
    const LANGID ui = KrGetUILanguage();
    const std::wstring name = typeNumber != 0 ? KrResourceTypeName(typeNumber) : UpperAscii(typeName);
    return TheRegistry().WithModule(module, [&](Module& m) -> const KrResRaw* {
        std::tuple<UINT, std::wstring, UINT, LANGID> key{typeNumber, name, id, ui};
        if (auto it = m.raws.find(key); it != m.raws.end()) return &it->second->raw;
        auto record = std::make_unique<RawRecord>();
        if (typeNumber == kTypeString) {
            // 0x10000 / 16 is 4096, and block 4096 ends with id 65535, the last 16-bit id.
            if (id == 0 || id > 0x10000 / 16) return nullptr;
            record = StringBlock(m, id, ui);
            if (record == nullptr) return nullptr;
        } else if (typeNumber == kTypeDialog) {
            const KrResDialog* d = Pick(m.dialogs, id, ui);
            if (d == nullptr) return nullptr;
            // The data is the table's own KrResDialog structure, not a copy; menus are handed out
            // in the same way.
            record->raw = {d, sizeof(KrResDialog)};
        } else if (typeNumber == kTypeMenu) {
            const KrResMenu* menu = Pick(m.menus, id, ui);
            if (menu == nullptr) return nullptr;
            record->raw = {menu, sizeof(KrResMenu)};
        } else {
            const KrResBlob* b = Pick(m.blobs, {name, id}, ui);
            if (b == nullptr) return nullptr;
            record->raw = {b->data, static_cast<DWORD>(b->size)};
        }
        return Keep(m, std::move(key), std::move(record));
    });
}
