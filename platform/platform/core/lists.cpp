/*
 * Implements a list of untyped pointers, a list of strings with attached objects, and the decoding
 * of text files for the latter. TList reports items that enter or leave through Notify, where a
 * descendant can free what it owns. While a TStringList is sorted, Find supplies both look-ups and
 * insertion positions, so the items must stay in the order that CompareStrings gives. Line text
 * and delimited text are built from the items on request; setting either clears the list and adds
 * the parts through Add.
 */
#include "platform/core/lists.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/streams.h"

namespace plat {

// ---------------------------------------------------------------- TList

TList::~TList()
{
    // Notify reaches only TList's own empty version from here, as the descendant's part is already
    // destroyed. A descendant that frees its items in Notify must clear the list in its own
    // destructor.
    TList::Clear();
}

void TList::Error(StringView msg, int data)
{
    throw EListError(msg, { data });
}

void TList::SetCount(int newCount)
{
    if (newCount < 0)
        Error(u"List count out of bounds (%d)", newCount);
    if (newCount < Count()) {
        for (int i = Count() - 1; i >= newCount; --i)
            Delete(i);
    } else {
        FList.resize(size_t(newCount), nullptr);
    }
}

void TList::SetCapacity(int newCapacity)
{
    if (newCapacity < Count())
        Error(u"List capacity out of bounds (%d)", newCapacity);
    if (newCapacity > Capacity())
        FList.reserve(size_t(newCapacity));
    else
        FList.shrink_to_fit();
}

void TList::Grow()
{
    int c = Capacity();
    // From empty, the capacities asked for are 4, 8, 12, 28, 44, 60, 76 and 95: steps of 4, then
    // of 16, then of a quarter.
    int delta = c > 64 ? c / 4 : (c > 8 ? 16 : 4);
    FList.reserve(size_t(c + delta));
}

void* TList::Get(int index) const
{
    if (index < 0 || index >= Count())
        Error(u"List index out of bounds (%d)", index);
    return FList[size_t(index)];
}

void TList::Put(int index, void* item)
{
    if (index < 0 || index >= Count())
        Error(u"List index out of bounds (%d)", index);
    void* old = FList[size_t(index)];
    // Storing the same pointer must do nothing: the lnDeleted notice could make an owner free the
    // item that stays in the list.
    if (old == item)
        return;
    FList[size_t(index)] = item;
    if (old)
        Notify(old, TListNotification::lnDeleted);
    if (item)
        Notify(item, TListNotification::lnAdded);
}

int TList::Add(void* item)
{
    if (FList.size() == FList.capacity())
        Grow();
    FList.push_back(item);
    if (item)
        Notify(item, TListNotification::lnAdded);
    return Count() - 1;
}

void TList::Insert(int index, void* item)
{
    if (index < 0 || index > Count())
        Error(u"List index out of bounds (%d)", index);
    if (FList.size() == FList.capacity())
        Grow();
    FList.insert(FList.begin() + index, item);
    if (item)
        Notify(item, TListNotification::lnAdded);
}

void TList::Delete(int index)
{
    if (index < 0 || index >= Count())
        Error(u"List index out of bounds (%d)", index);
    void* item = FList[size_t(index)];
    FList.erase(FList.begin() + index);
    if (item)
        Notify(item, TListNotification::lnDeleted);
}

int TList::Remove(void* item)
{
    int i = IndexOf(item);
    if (i >= 0)
        Delete(i);
    return i;
}

void* TList::Extract(void* item)
{
    int i = IndexOf(item);
    if (i < 0)
        return nullptr;
    void* r = FList[size_t(i)];
    FList.erase(FList.begin() + i);
    // lnExtracted in place of lnDeleted lets an owner give the item up without freeing it; the
    // caller has it from here on.
    Notify(r, TListNotification::lnExtracted);
    return r;
}

int TList::IndexOf(void* item) const
{
    auto it = std::find(FList.begin(), FList.end(), item);
    return it == FList.end() ? -1 : int(it - FList.begin());
}

void TList::Exchange(int index1, int index2)
{
    if (index1 < 0 || index1 >= Count())
        Error(u"List index out of bounds (%d)", index1);
    if (index2 < 0 || index2 >= Count())
        Error(u"List index out of bounds (%d)", index2);
    std::swap(FList[size_t(index1)], FList[size_t(index2)]);
}

void TList::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    if (newIndex < 0 || newIndex >= Count())
        Error(u"List index out of bounds (%d)", newIndex);
    void* item = Get(curIndex);
    FList.erase(FList.begin() + curIndex);
    // newIndex counts in the list after the removal: Move(0, 2) on A, B, C, D gives B, C, A, D. No
    // notices go out, since the item stays in the list.
    FList.insert(FList.begin() + newIndex, item);
}

void TList::Pack()
{
    FList.erase(std::remove(FList.begin(), FList.end(), nullptr), FList.end());
}

void TList::Sort(const std::function<int(void*, void*)>& compare)
{
    // compare must give a consistent order, or std::sort has undefined behaviour. Equal items may
    // change places.
    std::sort(FList.begin(), FList.end(), [&](void* a, void* b) { return compare(a, b) < 0; });
}

void TList::Clear()
{
    // Notices go out item by item so that owning descendants free them.
    while (!FList.empty()) {
        void* item = FList.back();
        FList.pop_back();
        if (item)
            Notify(item, TListNotification::lnDeleted);
    }
    FList.shrink_to_fit();
}

void TList::Notify(void*, TListNotification) { }

// ---------------------------------------------------------------- TStringList

TStringList::~TStringList()
{
    // Each slot is set to null before its object is deleted, so a destructor that looks into the
    // list finds no pointer to the dying object.
    if (FOwnsObjects)
        for (auto& it : FList)
            delete std::exchange(it.FObject, nullptr);
}

void TStringList::Error(StringView msg, int data)
{
    throw EStringListError(msg, { data });
}

const String& TStringList::Get(int index) const
{
    if (index < 0 || index >= Count())
        Error(u"List index out of bounds (%d)", index);
    return FList[size_t(index)].FString;
}

void TStringList::Put(int index, const String& s)
{
    if (FSorted)
        Error(u"Operation not allowed on sorted list", 0);
    if (index < 0 || index >= Count())
        Error(u"List index out of bounds (%d)", index);
    FList[size_t(index)].FString = s;
}

TObject* TStringList::GetObject(int index) const
{
    if (index < 0 || index >= Count())
        Error(u"List index out of bounds (%d)", index);
    return FList[size_t(index)].FObject;
}

void TStringList::PutObject(int index, TObject* obj)
{
    if (index < 0 || index >= Count())
        Error(u"List index out of bounds (%d)", index);
    auto& slot = FList[size_t(index)].FObject;
    if (FOwnsObjects && slot != obj)
        delete slot;
    slot = obj;
}

int TStringList::Add(const String& s)
{
    return AddObject(s, nullptr);
}

// Unsorted, the item goes to the end. Sorted, Find sets index even when it finds nothing, to the
// place that keeps the order; an accepted duplicate goes before the first equal item. With
// dupIgnore the result is the index of the existing item, and obj is not stored, so it stays the
// caller's.
int TStringList::AddObject(const String& s, TObject* obj)
{
    int index;
    if (!FSorted) {
        index = Count();
    } else if (Find(s, index)) {
        switch (FDuplicates) {
        case TDuplicates::dupIgnore: return index;
        case TDuplicates::dupError: Error(u"String list does not allow duplicates", 0);
        case TDuplicates::dupAccept: break;
        }
    }
    InsertItem(index, s, obj);
    return index;
}

void TStringList::Insert(int index, const String& s)
{
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const String& s, TObject* obj)
{
    if (FSorted)
        Error(u"Operation not allowed on sorted list", 0);
    if (index < 0 || index > Count())
        Error(u"List index out of bounds (%d)", index);
    InsertItem(index, s, obj);
}

void TStringList::InsertItem(int index, const String& s, TObject* obj)
{
    FList.insert(FList.begin() + index, TStringItem { s, obj });
}

void TStringList::Delete(int index)
{
    if (index < 0 || index >= Count())
        Error(u"List index out of bounds (%d)", index);
    TObject* obj = FList[size_t(index)].FObject;
    FList.erase(FList.begin() + index);
    if (FOwnsObjects)
        delete obj;
}

void TStringList::Clear()
{
    if (FOwnsObjects)
        for (auto& it : FList)
            delete std::exchange(it.FObject, nullptr);
    FList.clear();
}

void TStringList::Exchange(int index1, int index2)
{
    if (index1 < 0 || index1 >= Count())
        Error(u"List index out of bounds (%d)", index1);
    if (index2 < 0 || index2 >= Count())
        Error(u"List index out of bounds (%d)", index2);
    std::swap(FList[size_t(index1)], FList[size_t(index2)]);
}

int TStringList::IndexOf(const String& s) const
{
    if (FSorted) {
        int i;
        return Find(s, i) ? i : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(FList[size_t(i)].FString, s) == 0)
            return i;
    return -1;
}

int TStringList::IndexOfObject(const TObject* obj) const
{
    for (int i = 0; i < Count(); ++i)
        if (FList[size_t(i)].FObject == obj)
            return i;
    return -1;
}

// Binary search, valid only while the items are ordered by CompareStrings. A match does not stop
// it but moves hi below mid, so index ends at the first equal item, or else at the insertion
// place. Looking for b in a, b, b, c: mid 1 matches and hi becomes 0, then mid 0 is smaller and lo
// becomes 1, the result.
bool TStringList::Find(const String& s, int& index) const
{
    bool found = false;
    int lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = CompareStrings(FList[size_t(mid)].FString, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0)
                found = true;
        }
    }
    index = lo;
    return found;
}

void TStringList::Sort()
{
    CustomSort([](TStringList& l, int a, int b) {
        return l.CompareStrings(l.FList[size_t(a)].FString, l.FList[size_t(b)].FString);
    });
}

// Equal items keep their order. compare sees the list unmoved throughout and must not change it.
// For c, a, b the permutation becomes 1, 2, 0, and each item is then moved once into the new
// vector.
void TStringList::CustomSort(const std::function<int(TStringList&, int, int)>& compare)
{
    if (Count() < 2)
        return;
    // The comparer takes indexes into the list, so sort a permutation and
    // apply it once.
    std::vector<int> order(FList.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<TStringItem> sorted;
    sorted.reserve(FList.size());
    for (int i : order)
        sorted.push_back(std::move(FList[size_t(i)]));
    FList = std::move(sorted);
}

void TStringList::SetSorted(bool value)
{
    if (value == FSorted)
        return;
    if (value)
        Sort();
    FSorted = value;
}

void TStringList::SetCaseSensitive(bool value)
{
    if (value == FCaseSensitive)
        return;
    FCaseSensitive = value;
    // The order depends on the comparison, so the items are sorted again once the flag has
    // changed; otherwise Find would miss some.
    if (FSorted)
        Sort();
}

int TStringList::CompareStrings(const String& s1, const String& s2) const
{
    return FCaseSensitive ? CompareStr(s1, s2) : CompareText(s1, s2);
}

String TStringList::Text() const
{
    String r;
    for (auto& it : FList) {
        r += it.FString;
        r += u"\r\n";
    }
    return r;
}

// Splits at CR, LF or CR LF, the pair taken as one break. An empty line inside the text becomes an
// empty item; a break at the very end adds none. As the lines go through Add, a sorted list
// reorders them and applies its duplicates rule.
void TStringList::SetText(StringView text)
{
    Clear();
    size_t i = 0, n = text.size();
    while (i < n) {
        size_t j = i;
        while (j < n && text[j] != u'\r' && text[j] != u'\n')
            ++j;
        Add(String(text.substr(i, j - i)));
        if (j < n && text[j] == u'\r')
            ++j;
        if (j < n && text[j] == u'\n')
            ++j;
        i = j;
    }
}

// The first equals sign divides: a=b=c has the name a and the value b=c. Without one, name and
// value are both empty.
String TStringList::Names(int index) const
{
    const String& s = Get(index);
    size_t p = s.find(u'=');
    return p == String::npos ? String() : s.substr(0, p);
}

String TStringList::ValueFromIndex(int index) const
{
    const String& s = Get(index);
    size_t p = s.find(u'=');
    return p == String::npos ? String() : s.substr(p + 1);
}

// Scans from the start even when sorted, as the order is that of whole items, not of names. Items
// without an equals sign never match.
int TStringList::IndexOfName(StringView name) const
{
    for (int i = 0; i < Count(); ++i) {
        const String& s = FList[size_t(i)].FString;
        size_t p = s.find(u'=');
        if (p != String::npos && CompareStrings(s.substr(0, p), String(name)) == 0)
            return i;
    }
    return -1;
}

String TStringList::Values(StringView name) const
{
    int i = IndexOfName(name);
    return i < 0 ? String() : ValueFromIndex(i);
}

void TStringList::SetValue(StringView name, const String& value)
{
    int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    String item = String(name) + u"=" + value;
    if (i < 0)
        Add(item);
    else
        FList[size_t(i)].FString = item;
}

String TStringList::CommaText() const
{
    return JoinDelimited(u',', u'"', false);
}

void TStringList::SetCommaText(StringView text)
{
    SplitDelimited(text, u',', u'"', false);
}

String TStringList::DelimitedText() const
{
    return JoinDelimited(FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStringList::SetDelimitedText(StringView text)
{
    SplitDelimited(text, FDelimiter, FQuoteChar, FStrictDelimiter);
}

String TStringList::JoinDelimited(char16_t delimiter, char16_t quote, bool strict) const
{
    String r;
    for (int i = 0; i < Count(); ++i) {
        const String& s = FList[size_t(i)].FString;
        if (i)
            r.push_back(delimiter);
        // An empty item is quoted only where it would otherwise vanish.
        bool quoteIt = s.empty() && (!strict || Count() == 1);
        // Quotes what SplitDelimited would otherwise cut or misread: a delimiter, a quote and,
        // outside strict mode, blanks and control characters. As comma text, the two items a and b
        // c give a,"b c".
        for (char16_t c : s)
            if (c == delimiter || c == quote || (!strict && c <= u' '))
                quoteIt = true;
        r += quoteIt ? AnsiQuotedStr(s, quote) : s;
    }
    return r;
}

// Outside strict mode blanks separate items as delimiters do: a "b, c",d gives three items, the
// middle one being b, c without its quotes. An unclosed quote runs to the end of the text.
void TStringList::SplitDelimited(StringView text, char16_t delimiter, char16_t quote, bool strict)
{
    Clear();
    size_t i = 0, n = text.size();
    auto skipBlanks = [&] {
        // The delimiter may itself be a blank, such as a tab, and must not be skipped.
        if (!strict)
            while (i < n && text[i] <= u' ' && text[i] != delimiter)
                ++i;
    };
    skipBlanks();
    while (i < n) {
        String item;
        if (text[i] == quote) {
            ++i;
            while (i < n) {
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        item.push_back(quote);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item.push_back(text[i++]);
            }
        } else {
            while (i < n && (strict || text[i] > u' ') && text[i] != delimiter)
                item.push_back(text[i++]);
        }
        Add(item);
        skipBlanks();
        if (i < n && text[i] == delimiter) {
            ++i;
            skipBlanks();
            // A delimiter that ends the text still has an item after it, so "a," gives a and an
            // empty item.
            if (i >= n)
                Add(String());
        }
    }
}

// Takes the encoding from the byte order mark and drops the mark; without one the bytes are read
// as UTF-8.
String DecodeTextWithBOM(std::string_view b)
{
    auto utf16 = [&](size_t from, bool be) {
        String r;
        r.reserve((b.size() - from) / 2);
        for (size_t i = from; i + 1 < b.size(); i += 2) {
            auto lo = uint8_t(b[i]), hi = uint8_t(b[i + 1]);
            // lo is the byte that comes first in either order: 00 41 big-endian and 41 00
            // little-endian both give A. An odd byte at the end is left out by the loop's bound.
            r.push_back(be ? char16_t((lo << 8) | hi) : char16_t((hi << 8) | lo));
        }
        return r;
    };
    if (b.size() >= 3 && uint8_t(b[0]) == 0xEF && uint8_t(b[1]) == 0xBB && uint8_t(b[2]) == 0xBF)
        return UTF8ToString(b.substr(3));
    if (b.size() >= 2 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xFE)
        return utf16(2, false);
    if (b.size() >= 2 && uint8_t(b[0]) == 0xFE && uint8_t(b[1]) == 0xFF)
        return utf16(2, true);
    return UTF8ToString(b);
}

void TStringList::LoadFromStream(TStream& stream)
{
    // The stream is read and decoded before SetText clears the list, so a read that throws leaves
    // the old items in place.
    SetText(DecodeTextWithBOM(stream.ReadAll()));
}

void TStringList::LoadFromFile(const String& fileName)
{
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f);
}

void TStringList::SaveToFile(const String& fileName) const
{
    // The three bytes mark the file as UTF-8, and DecodeTextWithBOM drops them on loading.
    // Attached objects are not written.
    WriteFileBytes(fileName, "\xEF\xBB\xBF" + StringToUTF8(Text()));
}

} // namespace plat
