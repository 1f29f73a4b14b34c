// The progress bar ("msctls_progress32"): a position within a range, moved by steps. Stepping past
// the top of the range starts over from the bottom, carrying what went past.
#include <algorithm>

#include <commctrl.h>

#include "host/win/controls/ControlCommon.h"

namespace {

struct ProgressState : KrWindowState {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
    COLORREF barColor = CLR_DEFAULT;
    COLORREF backColor = CLR_DEFAULT;
    LRESULT state = PBST_NORMAL;
    bool marquee = false;
};

// std::clamp needs its limits in order, so a range with high below low shrinks to the single value
// low. The wide parameter lets callers pass sums that would not fit an int.
int Clamp(const ProgressState& s, long long value) {
    return static_cast<int>(std::clamp<long long>(value, s.low, std::max(s.low, s.high)));
}

LRESULT SetRange(ProgressState& s, int low, int high) {
    // Each limit is cut to 16 bits here; PBM_GETRANGE gives the full values.
    LRESULT old = MAKELRESULT(s.low, s.high);
    s.low = low;
    s.high = high;
    // The position is brought inside the new limits at once: 80 becomes 50 when the range shrinks
    // to 0..50.
    s.pos = Clamp(s, s.pos);
    return old;
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ProgressState* s = KrWindowStateOf<ProgressState>(hwnd);
    if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
        case PBM_SETRANGE:
            // Both words are unsigned, so this form reaches 0 to 65535; negative or larger limits
            // need PBM_SETRANGE32.
            return SetRange(*s, LOWORD(lParam), HIWORD(lParam));
        case PBM_SETRANGE32:
            return SetRange(*s, static_cast<int>(wParam), static_cast<int>(lParam));
        case PBM_GETRANGE:
            if (auto* range = reinterpret_cast<PPBRANGE>(lParam)) *range = PBRANGE{s->low, s->high};
            // A nonzero wParam asks for the low limit, zero for the high one; the structure is
            // optional.
            return wParam ? s->low : s->high;
        case PBM_SETPOS: {
            int old = s->pos;
            s->pos = Clamp(*s, static_cast<int>(wParam));
            return old;
        }
        case PBM_DELTAPOS: {
            int old = s->pos;
            // Added as long long, so a large delta ends at a limit instead of overflowing.
            s->pos = Clamp(*s, static_cast<long long>(s->pos) + static_cast<int>(wParam));
            return old;
        }
        case PBM_GETPOS:
            return s->pos;
        case PBM_SETSTEP: {
            int old = s->step;
            s->step = static_cast<int>(wParam);
            return old;
        }
        case PBM_GETSTEP:
            return s->step;
        case PBM_STEPIT: {
            int old = s->pos;
            long long next = static_cast<long long>(s->pos) + s->step;
            long long span = static_cast<long long>(s->high) - s->low;
            // An empty or reversed range would make the remainders below divide by zero or by a
            // negative span.
            if (span <= 0) {
                next = s->low;
            } else if (next > s->high) {
                // In 0..100, position 95 with step 10 gives 105, which becomes 0 + 5 % 100 = 5.
                // Landing exactly on the top stays there; only the next step wraps.
                next = s->low + (next - s->high) % span;
            } else if (next < s->low) {
                // The mirror case for a negative step: position 5 with step -10 gives -5, which
                // becomes 100 - 5 % 100 = 95.
                next = s->high - (s->low - next) % span;
            }
            s->pos = static_cast<int>(next);
            return old;
        }
        case PBM_SETBARCOLOR: {
            COLORREF old = s->barColor;
            s->barColor = static_cast<COLORREF>(lParam);
            return old;
        }
        case PBM_GETBARCOLOR:
            return s->barColor;
        case PBM_SETBKCOLOR: {
            COLORREF old = s->backColor;
            s->backColor = static_cast<COLORREF>(lParam);
            return old;
        }
        case PBM_GETBKCOLOR:
            return s->backColor;
        case PBM_SETSTATE: {
            LRESULT old = s->state;
            s->state = static_cast<LRESULT>(wParam);
            return old;
        }
        case PBM_GETSTATE:
            return s->state;
        case PBM_SETMARQUEE:
            s->marquee = wParam != 0;
            return TRUE;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

const KrSystemClass kProgressClass(PROGRESS_CLASSW, ProgressProc);

}  // namespace
