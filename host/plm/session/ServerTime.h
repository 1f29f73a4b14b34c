// The server's clock as CPlmSystemRef::GetServerTime reads it (an OLE date, local time, whole
// seconds). A test can put a clock of its own in place for a scope, to hand out chosen times.
#pragma once

#include <functional>

using KrServerClock = std::function<double()>;

// Installs the clock (empty: the system clock again) and hands back the one before.
KrServerClock KrSetServerClock(KrServerClock clock);

class KrServerClockScope {
public:
    explicit KrServerClockScope(KrServerClock clock) : m_before(KrSetServerClock(std::move(clock))) {}
    ~KrServerClockScope() { KrSetServerClock(std::move(m_before)); }
    KrServerClockScope(const KrServerClockScope&) = delete;
    KrServerClockScope& operator=(const KrServerClockScope&) = delete;

private:
    KrServerClock m_before;
};
