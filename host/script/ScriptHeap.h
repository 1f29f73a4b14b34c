// One script engine instance: a duktape heap with the host's additions (the loop budget, the
// objects a script holds, the engine-side helpers), shared by the loaded script and by every
// script object handed out of it.
#pragma once

#include <oaidl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include <duktape.h>

// How much one call into a script may do before it is stopped.
struct KrScriptBudget {
    uint64_t steps = 100'000'000;            // loop iterations
    std::chrono::milliseconds time{30'000};  // wall-clock time
    size_t memory = size_t{512} << 20;       // bytes the engine may hold
};

// The budget of scripts started on this thread (see host/testing/Script.h).
KrScriptBudget KrCurrentScriptBudget();
void KrSetScriptBudget(const KrScriptBudget* budget);  // null: the default again

class KrScriptHeap {
public:
    // Why a run was stopped.
    enum class Stop { None, Steps, Time };

    // A heap for the script of that file name (used in messages); null when the engine cannot start.
    static std::shared_ptr<KrScriptHeap> Create(std::wstring fileName);
    ~KrScriptHeap();
    KrScriptHeap(const KrScriptHeap&) = delete;
    KrScriptHeap& operator=(const KrScriptHeap&) = delete;

    static KrScriptHeap& Of(duk_context* ctx);

    duk_context* Ctx() const { return m_ctx; }
    const std::wstring& FileName() const { return m_fileName; }
    const std::string& EngineFileName() const { return m_engineFileName; }

    // Runs nest (a script calls the host, which calls back into a script object); the budget
    // starts with the outermost run.
    class Run {
    public:
        explicit Run(KrScriptHeap& heap);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        KrScriptHeap& m_heap;
    };
    // One loop iteration; false once the budget is spent (and from then on until the next run).
    bool Tick();
    Stop Stopped() const { return m_stop; }
    bool MemoryRefused() const { return m_memoryRefused; }

    // Objects the script holds: each handle owns one reference. An object has one script object
    // (proxy) at a time, so that the same object reaching the script twice is the same value there.
    uint32_t AddObject(IDispatch* object, void* proxy);
    IDispatch* Object(uint32_t handle) const;
    // The live script object of an object, or null.
    void* ProxyOf(IDispatch* object) const;
    void ReleaseObject(uint32_t handle);

    // A new slot number for a script value held by the host.
    uint32_t NewSlot() { return m_nextSlot++; }

    // The context, for host objects that wrap a script value and must keep the heap alive.
    std::weak_ptr<KrScriptHeap> Self() const { return m_self; }

private:
    explicit KrScriptHeap(std::wstring fileName);
    static void* Alloc(void* udata, duk_size_t size);
    static void* Realloc(void* udata, void* ptr, duk_size_t size);
    static void Free(void* udata, void* ptr);
    static void Fatal(void* udata, const char* message);
    void StartBudget();

    duk_context* m_ctx = nullptr;
    std::wstring m_fileName;
    std::string m_engineFileName;
    std::weak_ptr<KrScriptHeap> m_self;

    KrScriptBudget m_budget;
    int m_runDepth = 0;
    uint64_t m_steps = 0;
    std::chrono::steady_clock::time_point m_deadline;
    Stop m_stop = Stop::None;
    size_t m_allocated = 0;
    bool m_memoryRefused = false;

    struct Held {
        IDispatch* object;
        IUnknown* identity;  // what tells two pointers to one object apart from two objects
        void* proxy;
    };
    std::unordered_map<uint32_t, Held> m_objects;
    std::unordered_map<IUnknown*, uint32_t> m_handles;  // by identity
    uint32_t m_nextHandle = 1;
    uint32_t m_nextSlot = 1;
};
