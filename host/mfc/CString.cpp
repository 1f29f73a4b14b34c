// CString and CStringA. The object holds one pointer to its characters; a header with the length
// and the capacity (both in characters, the 0 not counted) sits in front of them. The empty
// string points at a shared constant header, which is never written.
#include <afxstr.h>
#include <afxstate.h>
#include <comdef.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "host/text/SmallBlockCache.h"
#include "host/win/resources/ResourceTable.h"
#include "host/win/kernel/Utf.h"
#include "host/win/kernel/WideFormat.h"

// One pointer to the characters, as in MFC: code that hands a CString on as LPCTSTR relies on it.
static_assert(sizeof(CString) == sizeof(wchar_t*));

namespace {

// Sits directly in front of the characters. A wide string of capacity 10 takes 8 header bytes plus
// 11 * 2 character bytes, 30 in all.
struct Header {
    int length;
    int capacity;
};

// The terminator must follow the header without padding, because HeaderOf steps back exactly
// sizeof(Header) from the address of nul, just as it does in an allocated block.
template <class Char>
struct EmptyBlock {
    Header header;
    Char nul;
};
// constinit fills these in before any constructor runs, so a static CString in another source file
// can use them whatever the order of initialization.
constinit const EmptyBlock<wchar_t> kEmptyWide{{0, 0}, 0};
constinit const EmptyBlock<char> kEmptyNarrow{{0, 0}, 0};

// The const_cast only makes the address fit the type of m_pszData. The block stays constant, so
// code that writes through m_pszData first has to rule out the empty block or have a length above
// 0.
template <class Char>
Char* EmptyData() {
    if constexpr (std::is_same_v<Char, wchar_t>)
        return const_cast<wchar_t*>(&kEmptyWide.nul);
    else
        return const_cast<char*>(&kEmptyNarrow.nul);
}

// Works only on the pointer kept in the string object, which is the start of the characters. A
// pointer into the middle of the text would give a false header.
template <class Char>
Header* HeaderOf(Char* data) {
    return reinterpret_cast<Header*>(reinterpret_cast<char*>(data) - sizeof(Header));
}

// Capacity 0 is the mark of the shared block. An allocated block must therefore never have
// capacity 0: it would be taken for the constant one, never written and never given back.
template <class Char>
bool IsShared(Char* data) {
    return HeaderOf(data)->capacity == 0;
}

// Blocks of strings up to about 120 characters are kept for the next strings.
KrSmallBlockCache<32, 16, 64> g_blocks;

// Take and Give must get the same byte count for a block. Both derive it here from the capacity,
// so the capacity in a header must not change after Allocate.
template <class Char>
size_t BlockBytes(int capacity) {
    return sizeof(Header) + (static_cast<size_t>(capacity) + 1) * sizeof(Char);
}

// Returns an empty, terminated block that the caller owns. Callers ask for at least one character,
// since capacity 0 would read as the shared block.
template <class Char>
Char* Allocate(int capacity) {
    // Keeps the whole block within the range of int, header and terminator included. With 2-byte
    // characters the largest capacity is (2147483647 - 8) / 2 - 1 = 1073741818, which makes a
    // block of 2147483646 bytes.
    if (capacity < 0 ||
        static_cast<size_t>(capacity) > (std::numeric_limits<int>::max() - sizeof(Header)) / sizeof(Char) - 1)
        throw std::bad_alloc();
    char* block = static_cast<char*>(g_blocks.Take(BlockBytes<Char>(capacity)));
    if (block == nullptr) throw std::bad_alloc();
    Header* header = reinterpret_cast<Header*>(block);
    header->length = 0;
    header->capacity = capacity;
    Char* data = reinterpret_cast<Char*>(block + sizeof(Header));
    data[0] = 0;
    return data;
}

// Leaves the pointer as it was, now dangling for an allocated block, so the caller has to replace
// it at once unless the object is being destroyed.
template <class Char>
void Free(Char* data) {
    if (!IsShared(data)) g_blocks.Give(HeaderOf(data), BlockBytes<Char>(HeaderOf(data)->capacity));
}

// Sets length and terminator together, which keeps the text readable as a C string. The length
// must not exceed the capacity; the block has one extra character for the 0 at data[capacity].
template <class Char>
void SetLength(Char* data, int length) {
    if (IsShared(data)) return;  // only ever 0 there
    HeaderOf(data)->length = length;
    data[length] = 0;
}

// Makes room for `length` characters. With keep, the current characters stay.
template <class Char>
Char* Reserve(Char*& data, int length, bool keep) {
    // This points into the old block, so every read through it has to come before Free.
    Header* header = HeaderOf(data);
    if (length <= header->capacity && !IsShared(data)) return data;
    // Only the shared block gets this far with length 0, and it already holds an empty string.
    if (length == 0) return data;
    // Growing by half keeps a row of small extensions from reallocating each time. From capacity
    // 100, a request for 101 gives 150 and a request for 400 gives 400.
    int capacity = std::max(length, header->capacity + header->capacity / 2);
    // If this throws, data has not been touched and the string keeps its text.
    Char* fresh = Allocate<Char>(capacity);
    // Only the characters counted in the length move over. Anything written past it through
    // GetBuffer is lost here unless ReleaseBuffer was called first.
    if (keep && header->length > 0) {
        std::memcpy(fresh, data, static_cast<size_t>(header->length) * sizeof(Char));
        HeaderOf(fresh)->length = header->length;
        fresh[header->length] = 0;
    }
    Free(data);
    data = fresh;
    return data;
}

// Copies pch[0, length) in; pch may point into the string itself.
template <class Char>
void AssignText(Char*& data, const Char* pch, int length) {
    // An allocated block is kept for later text, unlike in Empty, which gives it back. pch is not
    // read, so it may be null here.
    if (length <= 0) {
        SetLength(data, 0);
        return;
    }
    if (length <= HeaderOf(data)->capacity && !IsShared(data)) {
        // memmove, not memcpy, because source and target overlap when a string is assigned a part
        // of itself.
        std::memmove(data, pch, static_cast<size_t>(length) * sizeof(Char));
    } else {
        // The new block has exactly the needed size, without growth. The old one is freed only
        // after the copy, as pch may point into it.
        Char* fresh = Allocate<Char>(length);
        std::memcpy(fresh, pch, static_cast<size_t>(length) * sizeof(Char));
        Free(data);
        data = fresh;
    }
    SetLength(data, length);
}

// Narrows a size to int and throws above 1073741823. Two lengths within that limit can be added in
// an int without overflow.
int Clip(size_t n) {
    if (n > static_cast<size_t>(std::numeric_limits<int>::max() / 2)) throw std::bad_alloc();
    return static_cast<int>(n);
}

// A null pointer counts as an empty string. Otherwise the view ends at the first 0.
std::wstring_view ViewOf(const wchar_t* psz) { return psz ? std::wstring_view(psz) : std::wstring_view(); }

// wcschr also finds the terminator of the set, so without the test for 0 a zero character inside
// the text would count as a member of every set. A null set has no members.
bool InSet(wchar_t c, const wchar_t* set) {
    return c != 0 && set != nullptr && std::wcschr(set, c) != nullptr;
}

int Sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

// Letters fold to lower case, which decides their order against the characters between Z and a:
// '_' (95) sorts before 'A', which is compared as 'a' (97). When one text is the start of the
// other, the shorter comes first, so "ab" against "ABC" gives -1.
int CompareFolded(std::wstring_view a, std::wstring_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        wchar_t x = a[i], y = b[i];
        if (x == y) continue;
        // ASCII letters fold here; only other characters need the Unicode case mapping.
        if (x < 0x80 && y < 0x80) {
            if (x >= L'A' && x <= L'Z') x = static_cast<wchar_t>(x + 32);
            if (y >= L'A' && y <= L'Z') y = static_cast<wchar_t>(y + 32);
        } else {
            x = KrToLower(x);
            y = KrToLower(y);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Narrow text is taken as UTF-8, not as the system code page. The char overloads pass one byte and
// take element [0], which for an empty wstring is 0.
std::wstring WideOfNarrow(const char* pch, size_t bytes) { return KrFromUtf8(std::string_view(pch, bytes)); }

}  // namespace

// --- construction -----------------------------------------------------------------------------

CString::CString() noexcept : m_pszData(EmptyData<wchar_t>()) {}

// Makes a copy of its own; blocks are not shared between strings. Running the default constructor
// first gives Assign a valid block to look at and lets the destructor run if Assign throws.
CString::CString(const CString& stringSrc) : CString() { Assign(stringSrc.m_pszData, stringSrc.GetLength()); }

// The source gets the shared empty block, so it remains usable and its destructor frees nothing.
CString::CString(CString&& stringSrc) noexcept : m_pszData(stringSrc.m_pszData) {
    stringSrc.m_pszData = EmptyData<wchar_t>();
}

// A pointer value below 65536 is a resource id, as made by MAKEINTRESOURCE, and the string with
// that id is loaded. Null would pass the same test and is excluded first. If no such string
// exists, the result is empty.
CString::CString(LPCWSTR psz) : CString() {
    if (psz != nullptr && IS_INTRESOURCE(psz))
        LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(psz)));
    else if (psz != nullptr)
        Assign(psz, Clip(std::wcslen(psz)));
}

// The length is taken as given, so zero characters inside the range become part of the text. A
// null pointer is accepted only with length 0.
CString::CString(LPCWSTR pch, int nLength) : CString() {
    if (nLength < 0 || (pch == nullptr && nLength > 0)) _com_issue_error(E_INVALIDARG);
    Assign(pch, nLength);
}

CString::CString(LPCSTR psz) : CString() {
    if (psz != nullptr && IS_INTRESOURCE(psz))
        LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(psz)));
    else if (psz != nullptr)
        *this = psz;
}

// nLength counts bytes, not characters. The resulting length can be smaller, as one character may
// take several bytes in UTF-8.
CString::CString(LPCSTR pch, int nLength) : CString() {
    if (nLength < 0 || (pch == nullptr && nLength > 0)) _com_issue_error(E_INVALIDARG);
    if (nLength > 0) {
        std::wstring wide = WideOfNarrow(pch, static_cast<size_t>(nLength));
        Assign(wide.data(), Clip(wide.size()));
    }
}

CString::CString(const unsigned char* psz) : CString(reinterpret_cast<LPCSTR>(psz)) {}

CString::CString(wchar_t ch, int nRepeat) : CString() {
    if (nRepeat <= 0) return;
    // Nothing has to be kept, and the terminator is set only by SetLength after the fill.
    Reserve(nRepeat, false);
    std::wmemset(m_pszData, ch, static_cast<size_t>(nRepeat));
    SetLength(m_pszData, nRepeat);
}

CString::CString(char ch, int nRepeat) : CString(WideOfNarrow(&ch, 1)[0], nRepeat) {}

CString::~CString() { Free(m_pszData); }

// --- assignment and concatenation -------------------------------------------------------------

void CString::Assign(const wchar_t* pch, int nLength) { AssignText(m_pszData, pch, nLength); }

// The :: selects the template above; inside the class the plain name finds only this member.
wchar_t* CString::Reserve(int nLength, bool keep) { return ::Reserve(m_pszData, nLength, keep); }

// Reuses the present block when the text fits, so the capacity can stay larger than that of the
// source.
CString& CString::operator=(const CString& stringSrc) {
    if (this != &stringSrc) Assign(stringSrc.m_pszData, stringSrc.GetLength());
    return *this;
}

CString& CString::operator=(CString&& stringSrc) noexcept {
    // Without this test, moving a string onto itself would free its block and leave the string
    // empty.
    if (this != &stringSrc) {
        Free(m_pszData);
        m_pszData = stringSrc.m_pszData;
        stringSrc.m_pszData = EmptyData<wchar_t>();
    }
    return *this;
}

// Unlike the constructor, assignment does not look up resource ids: a pointer that is not null is
// read as text.
CString& CString::operator=(LPCWSTR psz) {
    SetString(psz);
    return *this;
}

CString& CString::operator=(LPCSTR psz) {
    if (psz == nullptr) {
        Empty();
        return *this;
    }
    // The converted copy is complete before Assign touches the present block.
    std::wstring wide = KrFromUtf8(psz);
    Assign(wide.data(), Clip(wide.size()));
    return *this;
}

CString& CString::operator=(const unsigned char* psz) { return *this = reinterpret_cast<LPCSTR>(psz); }

CString& CString::operator=(wchar_t ch) {
    Assign(&ch, 1);
    return *this;
}

CString& CString::operator=(char ch) { return *this = WideOfNarrow(&ch, 1)[0]; }

CString& CString::operator+=(const CString& str) {
    Append(str);
    return *this;
}

CString& CString::operator+=(LPCWSTR psz) {
    Append(psz);
    return *this;
}

CString& CString::operator+=(LPCSTR psz) {
    if (psz != nullptr) {
        std::wstring wide = KrFromUtf8(psz);
        Append(wide.data(), Clip(wide.size()));
    }
    return *this;
}

CString& CString::operator+=(wchar_t ch) {
    AppendChar(ch);
    return *this;
}

CString& CString::operator+=(char ch) { return *this += WideOfNarrow(&ch, 1)[0]; }

void CString::SetString(LPCWSTR psz) {
    if (psz == nullptr)
        Empty();
    else
        Assign(psz, Clip(std::wcslen(psz)));
}

// Throws on a negative length, while Append with a length just returns.
void CString::SetString(LPCWSTR pszSrc, int nLength) {
    if (nLength < 0 || (pszSrc == nullptr && nLength > 0)) _com_issue_error(E_INVALIDARG);
    Assign(pszSrc, nLength);
}

void CString::Append(LPCWSTR psz) {
    if (psz != nullptr) Append(psz, Clip(std::wcslen(psz)));
}

void CString::Append(LPCWSTR pszSrc, int nLength) {
    if (nLength <= 0 || pszSrc == nullptr) return;
    int old = GetLength();
    // The sum is formed in size_t, so it cannot overflow before Clip checks it against the limit.
    int total = Clip(static_cast<size_t>(old) + static_cast<size_t>(nLength));
    // This branch overwrites the old terminator; the SetLength at the end writes the new one.
    if (total <= HeaderOf(m_pszData)->capacity && !IsShared(m_pszData)) {
        std::memmove(m_pszData + old, pszSrc, static_cast<size_t>(nLength) * sizeof(wchar_t));
    } else {
        // pszSrc may lie in the old buffer: copy from it before the old buffer goes.
        wchar_t* fresh = Allocate<wchar_t>(std::max(total, old + old / 2));
        std::wmemcpy(fresh, m_pszData, static_cast<size_t>(old));
        std::wmemcpy(fresh + old, pszSrc, static_cast<size_t>(nLength));
        Free(m_pszData);
        m_pszData = fresh;
    }
    SetLength(m_pszData, total);
}

void CString::Append(const CString& strSrc) { Append(strSrc.m_pszData, strSrc.GetLength()); }

// ch is a copy on the stack, so appending one of the string's own characters works even when the
// buffer is replaced. With length and capacity both 100, the next character brings the capacity to
// max(101, 150) = 150.
void CString::AppendChar(wchar_t ch) { Append(&ch, 1); }

namespace {

// a followed by b, in a buffer made once for both.
CString Joined(const wchar_t* a, int aLength, const wchar_t* b, int bLength) {
    // When both parts are empty, neither Preallocate nor Append does anything and the result uses
    // the shared block. A null part comes with length 0, which Append ignores.
    CString s;
    s.Preallocate(Clip(static_cast<size_t>(aLength) + static_cast<size_t>(bLength)));
    s.Append(a, aLength);
    s.Append(b, bLength);
    return s;
}

int LengthOf(LPCWSTR psz) { return psz ? Clip(std::wcslen(psz)) : 0; }

}  // namespace

CString operator+(const CString& str1, const CString& str2) {
    return Joined(str1.GetString(), str1.GetLength(), str2.GetString(), str2.GetLength());
}
CString operator+(const CString& str1, LPCWSTR psz2) {
    return Joined(str1.GetString(), str1.GetLength(), psz2, LengthOf(psz2));
}
CString operator+(LPCWSTR psz1, const CString& str2) {
    return Joined(psz1, LengthOf(psz1), str2.GetString(), str2.GetLength());
}
CString operator+(const CString& str1, wchar_t ch2) { return Joined(str1.GetString(), str1.GetLength(), &ch2, 1); }
CString operator+(wchar_t ch1, const CString& str2) { return Joined(&ch1, 1, str2.GetString(), str2.GetLength()); }
// The char has to be converted first, which += does, so this does not go through Joined.
CString operator+(const CString& str1, char ch2) {
    CString s(str1);
    s += ch2;
    return s;
}
CString operator+(char ch1, const CString& str2) {
    CString s(ch1);
    s += str2;
    return s;
}

// --- access -----------------------------------------------------------------------------------

// GetLength (inline in the header) reads the length right in front of the header's capacity.
static_assert(sizeof(Header) == 2 * sizeof(int) && offsetof(Header, length) == 0);

// Returns 0 for the shared empty block. The value can exceed what was asked for, because Reserve
// grows by half.
int CString::GetAllocLength() const noexcept { return HeaderOf(m_pszData)->capacity; }

// Gives the block back, so pointers obtained from GetBuffer or GetString are no longer valid.
void CString::Empty() noexcept {
    Free(m_pszData);
    m_pszData = EmptyData<wchar_t>();
}

void CString::ThrowInvalidIndex() { _com_issue_error(E_INVALIDARG); }

wchar_t CString::GetAt(int iChar) const {
    // The index equal to the length is allowed and reads the terminator: for "abc", GetAt(3)
    // returns 0.
    if (iChar < 0 || iChar > GetLength()) ThrowInvalidIndex();
    return m_pszData[iChar];
}

void CString::SetAt(int iChar, wchar_t ch) {
    // Here the terminator is out of range. On an empty string every index is refused, which also
    // keeps writes away from the shared block.
    if (iChar < 0 || iChar >= GetLength()) ThrowInvalidIndex();
    m_pszData[iChar] = ch;
}

LPWSTR CString::GetBuffer() { return GetBuffer(GetLength()); }

// The length does not follow what the caller writes, so ReleaseBuffer has to be called before the
// other methods are used. The text up to the present length is preserved, and the pointer is valid
// until the buffer is replaced or freed.
LPWSTR CString::GetBuffer(int nMinBufferLength) {
    // At least one character: the shared empty block must never be handed out for writing.
    return Reserve(std::max({nMinBufferLength, GetLength(), 1}), true);
}

LPWSTR CString::GetBufferSetLength(int nLength) {
    if (nLength < 0) nLength = 0;
    LPWSTR buffer = GetBuffer(nLength);
    // Can also cut: "abcdef" with 3 becomes "abc". When the string grows, the characters after the
    // old text are undefined until the caller writes them. The pointer stays valid, as SetLength
    // moves nothing.
    SetLength(m_pszData, nLength);
    return buffer;
}

// A negative length means that the text ends at the first 0. The search stops at the capacity, so
// a missing terminator does not lead it out of the block. Longer values are cut: with capacity 10,
// a length of 25 becomes 10.
void CString::ReleaseBuffer(int nNewLength) {
    if (IsShared(m_pszData)) return;
    int capacity = HeaderOf(m_pszData)->capacity;
    if (nNewLength < 0) nNewLength = static_cast<int>(wcsnlen(m_pszData, static_cast<size_t>(capacity)));
    SetLength(m_pszData, std::min(nNewLength, capacity));
}

// A negative length means 0 here, not a search for the terminator.
void CString::ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength < 0 ? 0 : nNewLength); }

// Only ever enlarges the buffer; FreeExtra is the way to make it smaller.
void CString::Preallocate(int nLength) {
    if (nLength > 0) Reserve(nLength, true);
}

void CString::FreeExtra() {
    int length = GetLength();
    if (IsShared(m_pszData) || HeaderOf(m_pszData)->capacity == length) return;
    // Allocate(0) would produce a block that passes for the shared one and is never freed, so an
    // empty string goes back to the shared block instead.
    if (length == 0) {
        Empty();
        return;
    }
    wchar_t* fresh = Allocate<wchar_t>(length);
    std::wmemcpy(fresh, m_pszData, static_cast<size_t>(length));
    Free(m_pszData);
    m_pszData = fresh;
    SetLength(m_pszData, length);
}

// --- substrings and search --------------------------------------------------------------------

CString CString::Left(int nCount) const {
    nCount = std::clamp(nCount, 0, GetLength());
    return CString(m_pszData, nCount);
}

// Starts nCount characters before the end: for "hello" and 2, at index 3, giving "lo". The clamp
// keeps the start inside the text.
CString CString::Right(int nCount) const {
    nCount = std::clamp(nCount, 0, GetLength());
    return CString(m_pszData + GetLength() - nCount, nCount);
}

CString CString::Mid(int iFirst) const { return Mid(iFirst, GetLength()); }

CString CString::Mid(int iFirst, int nCount) const {
    int length = GetLength();
    // A negative start moves to 0 without shortening the count, so Mid(-2, 3) returns the first
    // three characters.
    iFirst = std::max(iFirst, 0);
    nCount = std::max(nCount, 0);
    if (iFirst >= length) return CString();
    // Cuts the count to what remains: for "hello", Mid(2, 100) takes min(100, 3) characters,
    // "llo". Mid(iFirst) relies on this and passes the whole length.
    nCount = static_cast<int>(std::min<long long>(nCount, static_cast<long long>(length) - iFirst));
    return CString(m_pszData + iFirst, nCount);
}

int CString::Find(wchar_t ch, int iStart) const noexcept {
    int length = GetLength();
    if (iStart < 0 || iStart >= length) return -1;
    for (int i = iStart; i < length; ++i)
        if (m_pszData[i] == ch) return i;
    return -1;
}

int CString::Find(LPCWSTR pszSub, int iStart) const noexcept {
    int length = GetLength();
    // A start equal to the length is valid here, unlike in the search for a character: an empty
    // pszSub is found there, so "abc" searched from 3 returns 3.
    if (pszSub == nullptr || iStart < 0 || iStart > length) return -1;
    size_t at =
        std::wstring_view(m_pszData, static_cast<size_t>(length)).find(pszSub, static_cast<size_t>(iStart));
    return at == std::wstring_view::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(wchar_t ch) const noexcept {
    for (int i = GetLength() - 1; i >= 0; --i)
        if (m_pszData[i] == ch) return i;
    return -1;
}

int CString::FindOneOf(LPCWSTR pszCharSet) const noexcept {
    int length = GetLength();
    for (int i = 0; i < length; ++i)
        if (InSet(m_pszData[i], pszCharSet)) return i;
    return -1;
}

// With a null set the result is empty, whereas SpanExcluding then returns the whole string. A zero
// character in the text ends this span but not the other.
CString CString::SpanIncluding(LPCWSTR pszCharSet) const {
    int n = 0;
    while (n < GetLength() && InSet(m_pszData[n], pszCharSet)) ++n;
    return Left(n);
}

CString CString::SpanExcluding(LPCWSTR pszCharSet) const {
    int n = 0;
    while (n < GetLength() && !InSet(m_pszData[n], pszCharSet)) ++n;
    return Left(n);
}

// Call with iStart 0 and repeat until iStart is -1. Runs of delimiters count as one, so no empty
// tokens come out: "a,,b" with "," gives "a" and iStart 2, then "b" and iStart 5, then an empty
// string and -1.
CString CString::Tokenize(LPCWSTR pszTokens, int& iStart) const {
    int length = GetLength();
    if (iStart >= 0 && iStart < length) {
        if (pszTokens == nullptr || *pszTokens == 0) {
            // No delimiters: the rest is one token. (ATL leaves iStart where it was here, which
            // makes the usual loop endless.)
            CString rest = Mid(iStart);
            iStart = length;
            return rest;
        }
        int from = iStart;
        while (from < length && InSet(m_pszData[from], pszTokens)) ++from;
        if (from < length) {
            int until = from;
            while (until < length && !InSet(m_pszData[until], pszTokens)) ++until;
            // Steps over the delimiter that ended the token. After the last token this is length +
            // 1, which the range test at the top of the next call turns into the end.
            iStart = until + 1;
            return Mid(from, until - from);
        }
    }
    iStart = -1;
    return CString();
}

// --- changes ----------------------------------------------------------------------------------

CString& CString::MakeUpper() {
    // One character is replaced by one character, so the length cannot change. For the shared
    // empty block the loop does not run.
    for (int i = 0; i < GetLength(); ++i) m_pszData[i] = KrToUpper(m_pszData[i]);
    return *this;
}

CString& CString::MakeLower() {
    for (int i = 0; i < GetLength(); ++i) m_pszData[i] = KrToLower(m_pszData[i]);
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_pszData, m_pszData + GetLength());
    return *this;
}

namespace {

// Searches first and assigns once at the end, so an untouched string is not copied. For "  ab "
// the right end moves from 5 to 4 and the left to 2, and Mid(2, 2) gives "ab". If everything is
// dropped, end reaches 0 and the result is empty.
template <class Pred>
void TrimBy(CString& s, bool left, bool right, Pred drop) {
    int length = s.GetLength();
    const wchar_t* p = s.GetString();
    int begin = 0, end = length;
    if (right)
        while (end > 0 && drop(p[end - 1])) --end;
    if (left)
        while (begin < end && drop(p[begin])) ++begin;
    if (begin == 0 && end == length) return;
    // Replaces the buffer, so p must not be used afterwards. The predicate has finished by now,
    // which allows pszTargets to point into the string itself.
    s = s.Mid(begin, end - begin);
}

}  // namespace

CString& CString::Trim() {
    TrimBy(*this, true, true, KrIsSpace);
    return *this;
}
CString& CString::Trim(wchar_t chTarget) {
    TrimBy(*this, true, true, [=](wchar_t c) { return c == chTarget; });
    return *this;
}
CString& CString::Trim(LPCWSTR pszTargets) {
    TrimBy(*this, true, true, [=](wchar_t c) { return InSet(c, pszTargets); });
    return *this;
}
CString& CString::TrimLeft() {
    TrimBy(*this, true, false, KrIsSpace);
    return *this;
}
CString& CString::TrimLeft(wchar_t chTarget) {
    TrimBy(*this, true, false, [=](wchar_t c) { return c == chTarget; });
    return *this;
}
CString& CString::TrimLeft(LPCWSTR pszTargets) {
    TrimBy(*this, true, false, [=](wchar_t c) { return InSet(c, pszTargets); });
    return *this;
}
CString& CString::TrimRight() {
    TrimBy(*this, false, true, KrIsSpace);
    return *this;
}
CString& CString::TrimRight(wchar_t chTarget) {
    TrimBy(*this, false, true, [=](wchar_t c) { return c == chTarget; });
    return *this;
}
CString& CString::TrimRight(LPCWSTR pszTargets) {
    TrimBy(*this, false, true, [=](wchar_t c) { return InSet(c, pszTargets); });
    return *this;
}

int CString::Replace(wchar_t chOld, wchar_t chNew) {
    if (chOld == chNew) return 0;  // as ATL: nothing is counted
    int count = 0;
    for (int i = 0; i < GetLength(); ++i) {
        if (m_pszData[i] == chOld) {
            m_pszData[i] = chNew;
            ++count;
        }
    }
    return count;
}

// Searches from left to right and does not search inserted text again: "aaa" with "aa" replaced by
// "b" becomes "ba", count 1. A null or empty pszNew deletes the matches; an empty pszOld matches
// nothing.
int CString::Replace(LPCWSTR pszOld, LPCWSTR pszNew) {
    std::wstring_view from = ViewOf(pszOld), to = ViewOf(pszNew);
    if (from.empty()) return 0;
    std::wstring_view text(m_pszData, static_cast<size_t>(GetLength()));
    std::wstring result;
    int count = 0;
    size_t pos = 0;
    for (size_t at; (at = text.find(from, pos)) != std::wstring_view::npos; pos = at + from.size()) {
        result.append(text.substr(pos, at - pos)).append(to);
        ++count;
    }
    if (count == 0) return 0;
    result.append(text.substr(pos));
    // The views may look into this string's own buffer, so it is changed only once the result is
    // complete.
    Assign(result.data(), Clip(result.size()));
    return count;
}

int CString::Remove(wchar_t chRemove) {
    // Moves the kept characters to the front without touching the length. For "banana" without
    // 'a', end lies after "bnn", so 3 were removed and SetLength cuts the rest.
    wchar_t* end = std::remove(m_pszData, m_pszData + GetLength(), chRemove);
    int removed = GetLength() - static_cast<int>(end - m_pszData);
    if (removed > 0) SetLength(m_pszData, GetLength() - removed);
    return removed;
}

int CString::Insert(int iIndex, wchar_t ch) {
    CString one(ch);
    // The explicit length 1 lets a zero character be inserted too; counted as a C string it would
    // have length 0.
    return Insert(iIndex, one.m_pszData, 1);
}

int CString::Insert(int iIndex, LPCWSTR psz) {
    return psz ? Insert(iIndex, psz, Clip(std::wcslen(psz))) : GetLength();
}

// Returns the new length. An index before the start means the front, one past the end means
// appending. The text is put together in a separate wstring, so pch may point into this string.
int CString::Insert(int iIndex, const wchar_t* pch, int nLength) {
    if (nLength <= 0) return GetLength();
    iIndex = std::clamp(iIndex, 0, GetLength());
    std::wstring text(m_pszData, static_cast<size_t>(GetLength()));
    text.insert(static_cast<size_t>(iIndex), pch, static_cast<size_t>(nLength));
    Assign(text.data(), Clip(text.size()));
    return GetLength();
}

int CString::Delete(int iIndex, int nCount) {
    int length = GetLength();
    iIndex = std::max(iIndex, 0);
    nCount = std::max(nCount, 0);
    if (iIndex >= length || nCount == 0) return length;
    nCount = static_cast<int>(std::min<long long>(nCount, static_cast<long long>(length) - iIndex));
    // Closes the gap; the ranges can overlap. For "abcdef", Delete(1, 2) moves the 3 characters
    // from index 3 to index 1, and SetLength then ends the text as "adef".
    std::wmemmove(m_pszData + iIndex, m_pszData + iIndex + nCount,
                  static_cast<size_t>(length - iIndex - nCount));
    SetLength(m_pszData, length - nCount);
    return GetLength();
}

// --- comparison -------------------------------------------------------------------------------

int CString::Compare(LPCWSTR psz) const noexcept {
    // The whole stored length counts on this side, but psz ends at its first 0, so a string with
    // text after an inner zero is greater than the part before it. Null compares like an empty
    // string.
    return Sign(std::wstring_view(m_pszData, static_cast<size_t>(GetLength())).compare(ViewOf(psz)));
}

int CString::CompareNoCase(LPCWSTR psz) const noexcept {
    return CompareFolded(std::wstring_view(m_pszData, static_cast<size_t>(GetLength())), ViewOf(psz));
}

// Locale-neutral: collation is the ordinal order (the platform's collating compare lives in
// StringAid).
int CString::Collate(LPCWSTR psz) const noexcept { return Compare(psz); }

int CString::CollateNoCase(LPCWSTR psz) const noexcept { return CompareNoCase(psz); }

bool operator==(const CString& str1, const CString& str2) noexcept {
    return std::wstring_view(str1.GetString(), static_cast<size_t>(str1.GetLength())) ==
           std::wstring_view(str2.GetString(), static_cast<size_t>(str2.GetLength()));
}

bool operator==(const CString& str1, LPCWSTR psz2) noexcept {
    return std::wstring_view(str1.GetString(), static_cast<size_t>(str1.GetLength())) == ViewOf(psz2);
}

// --- formatting -------------------------------------------------------------------------------

void CString::FormatV(LPCWSTR pszFormat, va_list args) {
    std::wstring text = KrFormatV(pszFormat, args);
    Assign(text.data(), Clip(text.size()));
}

void CString::AppendFormatV(LPCWSTR pszFormat, va_list args) {
    std::wstring text = KrFormatV(pszFormat, args);
    Append(text.data(), Clip(text.size()));
}

void CString::FormatList(LPCWSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    std::wstring text = KrFormatV(pszFormat, args);
    va_end(args);
    Assign(text.data(), Clip(text.size()));
}

void CString::AppendFormatList(LPCWSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    std::wstring text = KrFormatV(pszFormat, args);
    va_end(args);
    Append(text.data(), Clip(text.size()));
}

// --- BSTR and resources -----------------------------------------------------------------------

BSTR CString::AllocSysString() const {
    BSTR b = SysAllocStringLen(m_pszData, static_cast<UINT>(GetLength()));
    if (b == nullptr) _com_issue_error(E_OUTOFMEMORY);
    return b;
}

// The BSTR in *pbstr is replaced, so older copies of that pointer become invalid. The return value
// is the same BSTR, not a second one to free.
BSTR CString::SetSysString(BSTR* pbstr) const {
    if (pbstr == nullptr) _com_issue_error(E_POINTER);
    if (!SysReAllocStringLen(pbstr, m_pszData, static_cast<UINT>(GetLength())))
        _com_issue_error(E_OUTOFMEMORY);
    return *pbstr;
}

// On failure the string keeps its old text, here and in the overload with an instance.
BOOL CString::LoadString(UINT nID) {
    HINSTANCE instance = AfxFindStringResourceHandle(nID);
    return instance != nullptr && LoadString(instance, nID);
}

BOOL CString::LoadString(HINSTANCE hInstance, UINT nID) {
    const KrResString* entry = KrFindString(hInstance, nID);
    if (entry == nullptr || entry->text == nullptr) return FALSE;
    SetString(entry->text);
    return TRUE;
}

// --- CStringA ---------------------------------------------------------------------------------

CStringA::CStringA() noexcept : m_pszData(EmptyData<char>()) {}

CStringA::CStringA(const CStringA& src) : CStringA() { Assign(src.m_pszData, src.GetLength()); }

CStringA::CStringA(CStringA&& src) noexcept : m_pszData(src.m_pszData) { src.m_pszData = EmptyData<char>(); }

// No resource ids here: a pointer that is not null is read as text.
CStringA::CStringA(LPCSTR psz) : CStringA() {
    if (psz != nullptr) Assign(psz, Clip(std::strlen(psz)));
}

CStringA::CStringA(LPCSTR pch, int nLength) : CStringA() {
    if (nLength < 0 || (pch == nullptr && nLength > 0)) _com_issue_error(E_INVALIDARG);
    Assign(pch, nLength);
}

// Converts to UTF-8, so GetLength counts bytes: a single U+00E9 gives length 2.
CStringA::CStringA(LPCWSTR psz) : CStringA() {
    if (psz == nullptr) return;
    std::string utf8 = KrToUtf8(psz);
    Assign(utf8.data(), Clip(utf8.size()));
}

// Passes the length on, so text after an inner zero is converted too; the constructor from LPCWSTR
// stops at the first one.
CStringA::CStringA(const CString& str) : CStringA() {
    std::string utf8 = KrToUtf8(std::wstring_view(str.GetString(), static_cast<size_t>(str.GetLength())));
    Assign(utf8.data(), Clip(utf8.size()));
}

CStringA::~CStringA() { Free(m_pszData); }

void CStringA::Assign(const char* pch, int nLength) { AssignText(m_pszData, pch, nLength); }

CStringA& CStringA::operator=(const CStringA& src) {
    if (this != &src) Assign(src.m_pszData, src.GetLength());
    return *this;
}

CStringA& CStringA::operator=(CStringA&& src) noexcept {
    if (this != &src) {
        Free(m_pszData);
        m_pszData = src.m_pszData;
        src.m_pszData = EmptyData<char>();
    }
    return *this;
}

CStringA& CStringA::operator=(LPCSTR psz) {
    if (psz == nullptr)
        Empty();
    else
        Assign(psz, Clip(std::strlen(psz)));
    return *this;
}

CStringA& CStringA::operator+=(const CStringA& src) {
    // Joining in a separate string makes s += s work. Assign allocates the exact size when the
    // text does not fit, so there is no growth reserve as in CString::Append.
    std::string joined(m_pszData, static_cast<size_t>(GetLength()));
    joined.append(src.m_pszData, static_cast<size_t>(src.GetLength()));
    Assign(joined.data(), Clip(joined.size()));
    return *this;
}

CStringA& CStringA::operator+=(LPCSTR psz) { return *this += CStringA(psz); }

int CStringA::GetLength() const noexcept { return HeaderOf(m_pszData)->length; }

void CStringA::Empty() noexcept {
    Free(m_pszData);
    m_pszData = EmptyData<char>();
}

LPSTR CStringA::GetBuffer(int nMinBufferLength) {
    // At least 1, for the same reason as in CString: the shared block must not be written.
    int length = std::max({nMinBufferLength, GetLength(), 1});
    return ::Reserve(m_pszData, length, true);
}

void CStringA::ReleaseBuffer(int nNewLength) {
    if (IsShared(m_pszData)) return;
    int capacity = HeaderOf(m_pszData)->capacity;
    // The capacity limits the search, so a buffer filled without a terminator is read no further
    // than its end.
    if (nNewLength < 0) nNewLength = static_cast<int>(strnlen(m_pszData, static_cast<size_t>(capacity)));
    SetLength(m_pszData, std::min(nNewLength, capacity));
}

int CStringA::Compare(LPCSTR psz) const noexcept {
    return Sign(std::string_view(m_pszData, static_cast<size_t>(GetLength()))
                    .compare(psz ? std::string_view(psz) : std::string_view()));
}

// Goes through Compare, so a null psz2 equals an empty string.
bool operator==(const CStringA& str1, LPCSTR psz2) noexcept { return str1.Compare(psz2) == 0; }
