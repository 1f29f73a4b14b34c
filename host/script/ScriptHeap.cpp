/*
 * Runs a duktape heap whose allocations, loop steps and COM references are all accounted for in
 * one KrScriptHeap. That object is passed to the engine as its allocator data, which is also how
 * Of finds it again from a context. The outermost Run starts a fresh budget, and Tick then counts
 * loop steps against it. Two tables, by handle and by COM identity, track the objects a script
 * holds and must be changed together.
 */
#include "host/script/ScriptHeap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "host/win/kernel/Utf.h"

namespace {

// Empty means the default budget. Each thread has its own.
thread_local std::optional<KrScriptBudget> t_budget;

// Each block carries its size in front, so the heap knows what the engine holds.
struct alignas(std::max_align_t) BlockHeader {
    size_t size;
};

BlockHeader* HeaderOf(void* ptr) { return static_cast<BlockHeader*>(ptr) - 1; }

std::string LastComponent(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return KrToUtf8(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

}  // namespace

KrScriptBudget KrCurrentScriptBudget() { return t_budget.value_or(KrScriptBudget{}); }

void KrSetScriptBudget(const KrScriptBudget* budget) {
    if (budget)
        t_budget = *budget;
    else
        t_budget.reset();
}

KrScriptHeap::KrScriptHeap(std::wstring fileName)
    : m_fileName(std::move(fileName)),
      m_engineFileName(LastComponent(m_fileName)),
      m_budget(KrCurrentScriptBudget()) {}

std::shared_ptr<KrScriptHeap> KrScriptHeap::Create(std::wstring fileName) {
    std::shared_ptr<KrScriptHeap> heap(new KrScriptHeap(std::move(fileName)));
    heap->m_self = heap;
    // The engine allocates while it is being created, so m_budget must already be set here.
    heap->m_ctx = duk_create_heap(&KrScriptHeap::Alloc, &KrScriptHeap::Realloc, &KrScriptHeap::Free,
                                  heap.get(), &KrScriptHeap::Fatal);
    if (heap->m_ctx == nullptr) return nullptr;
    return heap;
}

KrScriptHeap::~KrScriptHeap() {
    // Destroying the heap runs the finalizers, which give back most handles; the rest go here.
    if (m_ctx) duk_destroy_heap(m_ctx);
    for (auto& [handle, held] : m_objects) held.object->Release();
}

KrScriptHeap& KrScriptHeap::Of(duk_context* ctx) {
    duk_memory_functions functions{};
    duk_get_memory_functions(ctx, &functions);
    return *static_cast<KrScriptHeap*>(functions.udata);
}

void* KrScriptHeap::Alloc(void* udata, duk_size_t size) {
    auto* heap = static_cast<KrScriptHeap*>(udata);
    if (size == 0) return nullptr;
    // Compares with what is left, which avoids unsigned wrap-around: with a limit of 100 and 90 in
    // use, 11 is refused and 10 passes. Headers are not counted.
    if (size > heap->m_budget.memory - std::min(heap->m_allocated, heap->m_budget.memory)) {
        // Stays set until the next outermost Run, even if a later attempt succeeds.
        heap->m_memoryRefused = true;
        return nullptr;
    }
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (header == nullptr) return nullptr;
    header->size = size;
    heap->m_allocated += size;
    return header + 1;
}

void* KrScriptHeap::Realloc(void* udata, void* ptr, duk_size_t size) {
    auto* heap = static_cast<KrScriptHeap*>(udata);
    if (ptr == nullptr) return Alloc(udata, size);
    if (size == 0) {
        Free(udata, ptr);
        return nullptr;
    }
    BlockHeader* old = HeaderOf(ptr);
    const size_t oldSize = old->size;
    // Only growth is checked, by its difference: going from 40 to 100 bytes needs 60 free.
    // Shrinking passes even at the limit.
    if (size > oldSize &&
        size - oldSize > heap->m_budget.memory - std::min(heap->m_allocated, heap->m_budget.memory)) {
        heap->m_memoryRefused = true;
        return nullptr;
    }
    auto* header = static_cast<BlockHeader*>(std::realloc(old, sizeof(BlockHeader) + size));
    // The old block is still valid and still counted, as the total changes only after success.
    if (header == nullptr) return nullptr;
    header->size = size;
    heap->m_allocated = heap->m_allocated - oldSize + size;
    return header + 1;
}

void KrScriptHeap::Free(void* udata, void* ptr) {
    if (ptr == nullptr) return;
    auto* heap = static_cast<KrScriptHeap*>(udata);
    BlockHeader* header = HeaderOf(ptr);
    heap->m_allocated -= header->size;
    std::free(header);
}

void KrScriptHeap::Fatal(void*, const char* message) {
    // Only an error outside every protected call gets here; the host makes none, so this is a
    // defect of the host itself.
    std::fprintf(stderr, "script engine: fatal error: %s\n", message ? message : "");
    // The engine does not allow its fatal handler to return.
    std::abort();
}

KrScriptHeap::Run::Run(KrScriptHeap& heap) : m_heap(heap) {
    // A nested run keeps the steps and deadline already running, so calling back through the host
    // does not refill the budget.
    if (m_heap.m_runDepth++ == 0) m_heap.StartBudget();
}

KrScriptHeap::Run::~Run() { --m_heap.m_runDepth; }

void KrScriptHeap::StartBudget() {
    const KrScriptBudget budget = KrCurrentScriptBudget();
    // The memory limit is not renewed: it stays as it was when the heap was created.
    m_budget.steps = budget.steps;
    m_budget.time = budget.time;
    m_steps = 0;
    m_deadline = std::chrono::steady_clock::now() + m_budget.time;
    m_stop = Stop::None;
    m_memoryRefused = false;
}

bool KrScriptHeap::Tick() {
    if (m_stop != Stop::None) return false;
    // With a budget of 3, three ticks pass and the fourth stops the run.
    if (++m_steps > m_budget.steps) {
        m_stop = Stop::Steps;
        return false;
    }
    // The clock is read now and then only: a loop step costs far less than a clock read.
    if ((m_steps & 0xFFF) == 0 && std::chrono::steady_clock::now() > m_deadline) {
        m_stop = Stop::Time;
        return false;
    }
    return true;
}

namespace {

// COM gives the same IUnknown pointer for an object whichever interface is asked. If the query
// fails, the pointer passed in serves as the identity.
IUnknown* IdentityOf(IDispatch* object) {
    IUnknown* identity = nullptr;
    if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) ||
        identity == nullptr)
        return object;
    identity->Release();  // only the address is kept; the handle's reference keeps it alive
    return identity;
}

}  // namespace

uint32_t KrScriptHeap::AddObject(IDispatch* object, void* proxy) {
    object->AddRef();
    uint32_t handle = m_nextHandle++;
    IUnknown* identity = IdentityOf(object);
    m_objects.emplace(handle, Held{object, identity, proxy});
    // Replaces an older handle for the same object, which may still be waiting for its release.
    m_handles[identity] = handle;
    return handle;
}

IDispatch* KrScriptHeap::Object(uint32_t handle) const {
    auto it = m_objects.find(handle);
    return it == m_objects.end() ? nullptr : it->second.object;
}

void* KrScriptHeap::ProxyOf(IDispatch* object) const {
    auto it = m_handles.find(IdentityOf(object));
    if (it == m_handles.end()) return nullptr;
    // at() finds its entry because ReleaseObject drops a handle from both tables.
    return m_objects.at(it->second).proxy;
}

void KrScriptHeap::ReleaseObject(uint32_t handle) {
    auto it = m_objects.find(handle);
    if (it == m_objects.end()) return;
    Held held = it->second;
    m_objects.erase(it);
    auto byIdentity = m_handles.find(held.identity);
    // If handle 7 has replaced handle 1 for this object, releasing 1 must leave the entry for 7.
    if (byIdentity != m_handles.end() && byIdentity->second == handle) m_handles.erase(byIdentity);
    // Comes last: the final Release can run the object's own code, and both tables are already
    // consistent by then.
    held.object->Release();
}
