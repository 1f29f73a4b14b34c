// Rights of users: which behaviour methods a user may run on which classes and domains.
#include "host/plm/store/Model.h"

#include <tuple>

#include "host/plm/store/StoreText.h"

namespace kr::store {
namespace {

constexpr int kAnyClass = 1 << 20;  // "*" fits every class, after every named one

// How closely a rule fits: smaller is closer. None when it does not apply.
using Fit = std::tuple<int, int, int>;

// Gives 0 for the name itself and 1 for "*", so an exact name sorts ahead of the wildcard when two
// fits are compared; nullopt rules the whole rule out.
std::optional<int> NameFit(std::wstring_view ruleName, std::wstring_view name) {
    if (ruleName == L"*") return 1;
    if (SameName(ruleName, name)) return 0;
    return std::nullopt;
}

// The closest fitting rule decides, wherever it stands in the list. fitOf measures one rule or
// returns nullopt to skip it; when no rule fits, the user's default stands.
bool Decide(const UserDef& user, auto&& fitOf) {
    std::optional<Fit> best;
    bool granted = user.defaultGranted;
    for (const RightRule& rule : user.rules) {
        const std::optional<Fit> fit = fitOf(rule);
        if (!fit) continue;
        if (!best || *fit < *best) {
            best = fit;
            granted = rule.granted;
        } else if (*fit == *best) {
            // Between equally close rules a refusal wins in either order: a grant and a refusal
            // that both fit as {0, 0, 1} give false.
            granted = granted && rule.granted;
        }
    }
    return granted;
}

}  // namespace

const UserDef* Model::FindUser(std::wstring_view name) const {
    for (const UserDef& u : m_users)
        if (SameName(u.name, name)) return &u;
    return nullptr;
}

bool Model::IsAdmin(std::wstring_view user) const {
    const UserDef* u = FindUser(user);
    return u && u->admin;
}

bool Model::IsGranted(std::wstring_view user, std::wstring_view cls, std::wstring_view behavior,
                      std::wstring_view method) const {
    const UserDef* u = FindUser(user);
    // An unknown user is refused everything, while an admin passes without a look at the rules.
    if (!u) return false;
    if (u->admin) return true;
    return Decide(*u, [&](const RightRule& rule) -> std::optional<Fit> {
        if (!rule.domain.empty()) return std::nullopt;
        std::optional<int> classFit;
        if (rule.className == L"*")
            classFit = kAnyClass;
        else if (auto d = Distance(rule.className, cls))
            classFit = *d;
        // Names the hierarchy does not know (link classes) fit only themselves.
        else if (SameName(rule.className, cls))
            classFit = 0;
        const auto b = NameFit(rule.behavior, behavior);
        const auto m = NameFit(rule.method, method);
        if (!classFit || !b || !m) return std::nullopt;
        // Tuples compare from the left, so class distance outweighs behaviour, and behaviour
        // outweighs method: a rule with both wildcards at distance 0, {0, 1, 1}, beats one with
        // exact names at distance 1, {1, 0, 0}.
        return Fit{*classFit, *b, *m};
    });
}

bool Model::IsDomainGranted(std::wstring_view user, std::wstring_view domain, std::wstring_view behavior,
                            std::wstring_view method) const {
    const UserDef* u = FindUser(user);
    if (!u) return false;
    if (u->admin) return true;
    return Decide(*u, [&](const RightRule& rule) -> std::optional<Fit> {
        // The counterpart of the test in IsGranted: a rule with a domain counts only here, one
        // without only there. Domains are compared by name alone, with no hierarchy.
        if (rule.domain.empty()) return std::nullopt;
        const auto d = NameFit(rule.domain, domain);
        const auto b = NameFit(rule.behavior, behavior);
        const auto m = NameFit(rule.method, method);
        if (!d || !b || !m) return std::nullopt;
        return Fit{*d, *b, *m};
    });
}

}  // namespace kr::store
