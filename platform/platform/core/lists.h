#pragma once
// The class library's pointer list and string list, with the behaviour their
// callers rely on: notifications on delete and extract, sorted string lists
// with binary search, duplicates handling and owned objects.

#include <functional>
#include <memory_resource>
#include <vector>

#include "platform/core/object.h"
#include "platform/text/ustring.h"

namespace plat {

enum class TListNotification { lnAdded, lnExtracted, lnDeleted };

// A list of untyped pointers. Delete and Remove send lnDeleted, Extract sends
// lnExtracted; descendants that own their items act on Notify.
class TList : public TObject {
public:
    TList() = default;
    ~TList() override;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    int Count() const { return int(FList.size()); }
    void SetCount(int newCount);
    int Capacity() const { return int(FList.capacity()); }
    void SetCapacity(int newCapacity);

    void* Get(int index) const;
    void Put(int index, void* item);
    void* operator[](int index) const { return Get(index); }

    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    int Remove(void* item);
    void* Extract(void* item);
    int IndexOf(void* item) const;
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    void* First() const { return Get(0); }
    void* Last() const { return Get(Count() - 1); }
    void Pack();
    // Stable for equal items is not promised (the library's lists were not).
    void Sort(const std::function<int(void*, void*)>& compare);
    virtual void Clear();

    void** List() { return FList.data(); }
    void* const* List() const { return FList.data(); }

protected:
    // A list whose array comes from `Resource` (a pool of a unit that makes
    // lists by the thousand), rather than from the heap one array at a time.
    explicit TList(std::pmr::memory_resource* Resource)
        : FList(Resource)
    {
    }
    virtual void Grow();
    virtual void Notify(void* ptr, TListNotification action);
    // EListError "List index out of bounds (%d)" and the like.
    [[noreturn]] static void Error(StringView msg, int data);

    std::pmr::vector<void*> FList;
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TObject {
public:
    struct TStringItem {
        String FString;
        TObject* FObject = nullptr;
    };

    TStringList() = default;
    explicit TStringList(bool ownsObjects)
        : FOwnsObjects(ownsObjects)
    {
    }
    ~TStringList() override;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    int Count() const { return int(FList.size()); }
    const String& Get(int index) const;
    const String& operator[](int index) const { return Get(index); }
    virtual void Put(int index, const String& s);
    TObject* GetObject(int index) const;
    void PutObject(int index, TObject* obj);

    virtual int Add(const String& s);
    int AddObject(const String& s, TObject* obj);
    virtual void Insert(int index, const String& s);
    void InsertObject(int index, const String& s, TObject* obj);
    virtual void Delete(int index);
    virtual void Clear();
    void Exchange(int index1, int index2);
    virtual int IndexOf(const String& s) const;
    int IndexOfObject(const TObject* obj) const;
    // Binary search on a sorted list: the first of equal items, or where `s`
    // would be inserted.
    virtual bool Find(const String& s, int& index) const;
    virtual void Sort();
    void CustomSort(const std::function<int(TStringList&, int, int)>& compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates value) { FDuplicates = value; }
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool value) { FOwnsObjects = value; }

    // Lines joined with CR LF (each line ends with one); setting splits at
    // CR, LF or CR LF.
    String Text() const;
    void SetText(StringView text);
    // "name=value" items.
    String Names(int index) const;
    String ValueFromIndex(int index) const;
    String Values(StringView name) const;
    void SetValue(StringView name, const String& value);
    int IndexOfName(StringView name) const;
    // Comma-separated form: items with spaces, commas or quotes are quoted.
    String CommaText() const;
    void SetCommaText(StringView text);
    // The same form with this list's delimiter and quote character. Unless
    // the delimiter is strict, blanks also separate items and items holding
    // them are quoted; a strict delimiter alone separates.
    String DelimitedText() const;
    void SetDelimitedText(StringView text);
    char16_t Delimiter() const { return FDelimiter; }
    void SetDelimiter(char16_t value) { FDelimiter = value; }
    char16_t QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(char16_t value) { FQuoteChar = value; }
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool value) { FStrictDelimiter = value; }

    // Text by its byte-order mark (UTF-8 without one), lines as SetText.
    void LoadFromStream(class TStream& stream);
    void LoadFromFile(const String& fileName);
    // UTF-8 with a byte-order mark.
    void SaveToFile(const String& fileName) const;

    const std::vector<TStringItem>& Items() const { return FList; }

protected:
    virtual int CompareStrings(const String& s1, const String& s2) const;
    void InsertItem(int index, const String& s, TObject* obj);
    [[noreturn]] static void Error(StringView msg, int data);

    std::vector<TStringItem> FList;
    bool FSorted = false;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
    TDuplicates FDuplicates = TDuplicates::dupIgnore;
    char16_t FDelimiter = u',';
    char16_t FQuoteChar = u'"';
    bool FStrictDelimiter = false;

private:
    String JoinDelimited(char16_t delimiter, char16_t quote, bool strict) const;
    void SplitDelimited(StringView text, char16_t delimiter, char16_t quote, bool strict);
};

// Decodes a text file's bytes by its byte-order mark: UTF-8 (EF BB BF),
// UTF-16LE (FF FE), UTF-16BE (FE FF); without a mark the bytes are UTF-8.
String DecodeTextWithBOM(std::string_view bytes);

} // namespace plat
