// Lifecycle states: the numbers and names an object's "state" can take.
#include "host/plm/store/DatabaseImpl.h"
#include "host/plm/store/StoreText.h"

namespace kr::store {

// Adds a state or, when the number exists, renames it in place. Objects store the number, so they
// follow a rename without being written.
Status Database::DefineState(const LifecycleState& state) {
    if (auto s = CheckName(state.name, "state name"); !s) return s;
    OpScope op(*m);
    if (!op.ok()) return op.status();
    {
        // The state's own row is left out, so repeating a name for the same number passes. If 3 is
        // 'Released', defining 3 again under that name works, but defining 4 under it gives
        // Exists.
        Query q(*m, "SELECT id FROM states WHERE name = ?1 AND id <> ?2");
        q.Bind(std::wstring_view(state.name)).Bind(std::int64_t{state.id});
        if (q.Step())
            return Status(Code::Exists, "state name '" + ToUtf8(state.name) + "' is taken by state " +
                                            std::to_string(q.Int(0)));
        if (!q.status()) return q.status();
    }
    Query q(*m,
            "INSERT INTO states (id, name, display) VALUES (?1, ?2, ?3)"
            " ON CONFLICT (id) DO UPDATE SET name = excluded.name, display = excluded.display");
    q.Bind(std::int64_t{state.id})
        .Bind(std::wstring_view(state.name))
        .Bind(std::wstring_view(state.displayName));
    if (auto s = q.Run(); !s) return s;
    return op.Commit();
}

Result<std::vector<LifecycleState>> Database::States() const {
    Query q(*m, "SELECT id, name, display FROM states ORDER BY id");
    std::vector<LifecycleState> states;
    while (q.Step()) states.push_back({static_cast<std::int32_t>(q.Int(0)), q.Text(1), q.Text(2)});
    if (!q.status()) return q.status();
    return states;
}

// DefineState keeps a name to one number, so the first row is the answer.
Result<LifecycleState> Database::FindState(std::wstring_view name) const {
    Query q(*m, "SELECT id, name, display FROM states WHERE name = ?1");
    q.Bind(name);
    if (q.Step()) return LifecycleState{static_cast<std::int32_t>(q.Int(0)), q.Text(1), q.Text(2)};
    if (!q.status()) return q.status();
    return Status(Code::NotFound, "no lifecycle state '" + ToUtf8(name) + "'");
}

// An empty name clears the state: NULL is stored, and ReadObject then leaves the record's state
// unset. A name that is not defined is refused before the object is written.
Status Database::SetState(Id object, std::wstring_view stateName) {
    OpScope op(*m);
    if (!op.ok()) return op.status();
    if (auto s = m->RequireObject(object, Visibility::Live, "object"); !s) return s;
    std::optional<std::int32_t> stateId;
    if (!stateName.empty()) {
        auto state = FindState(stateName);
        if (!state) return state.status();
        stateId = state->id;
    }
    // The text must keep starting with "UPDATE objects SET state = ". ChangesStructure compares
    // that prefix, and with another column first Step would end the link journal for a change that
    // moves nothing.
    Query q(*m, "UPDATE objects SET state = ?2, modified = ?3 WHERE id = ?1");
    q.Bind(std::int64_t{object});
    if (stateId)
        q.Bind(std::int64_t{*stateId});
    else
        q.BindNull();
    q.Bind(ToMillis(Now()));
    if (auto s = q.Run(); !s) return s;
    return op.Commit();
}

}  // namespace kr::store
