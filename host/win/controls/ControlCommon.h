// What the standard controls share: notifying the parent, and the item list of combo and list boxes.
#pragma once

#include <string>
#include <vector>

#include "host/win/user/Window.h"

// WM_COMMAND(id, code) to the control's parent, as every standard control notifies.
void KrNotifyParent(HWND control, WORD code);

DWORD KrControlStyle(HWND control);

// The entries of a combo box's or a list box's list.
struct KrListItem {
    std::wstring text;
    LPARAM data = 0;
    bool selected = false;  // multiple-selection list boxes
};

class KrItemList {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    bool Valid(INT_PTR index) const { return index >= 0 && index < Count(); }
    KrListItem& At(INT_PTR index) { return m_items[static_cast<size_t>(index)]; }
    const KrListItem& At(INT_PTR index) const { return m_items[static_cast<size_t>(index)]; }

    // Where a sorted list puts a new entry: after the entries that compare equal (no case).
    int SortedPosition(std::wstring_view text) const;
    void Insert(int index, std::wstring text);
    void Erase(int index);
    void Clear() { m_items.clear(); }

    // The first entry after `start` (-1: from the top) that begins with `text`, or equals it when
    // `exact`, without regard to case; the search wraps around to `start`. -1 when none.
    int Find(INT_PTR start, std::wstring_view text, bool exact) const;

private:
    std::vector<KrListItem> m_items;
};
