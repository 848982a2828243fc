// The collection, container and file-helper classes of the standard
// library, and their enumerators.

#include "qzscriptparse/library/collections.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/streams.h"
#include "qzscriptparse/library/library.h"
#include "qzutils/objectlist.h"

namespace qz {

using namespace plat;
namespace fs = std::filesystem;

// --- the classes --------------------------------------------------------------------

void TQzBits::SetSize(int32_t N)
{
    // The test has to come before the cast, which would turn -1 into a huge size. Growing adds
    // false bits, and shrinking drops the bits past the new end.
    if (N < 0)
        throw EListError(u"Bits index out of range");
    FBits.resize(size_t(N));
}

// An index outside the set reads as false instead of raising an error, so a script can test bits
// that were not written yet.
bool TQzBits::Bit(int32_t I) const
{
    return I >= 0 && size_t(I) < FBits.size() && FBits[size_t(I)];
}

void TQzBits::SetBit(int32_t I, bool V)
{
    // The highest index accepted is 1 << 24, that is 16777216. The cap keeps one write with a
    // stray index from allocating a huge array.
    if (I < 0 || I > 1 << 24)
        throw EListError(u"Bits index out of range");
    // Writing past the end enlarges the set: setting bit 9 of an empty one gives it size 10, with
    // bits 0 to 8 false.
    if (size_t(I) >= FBits.size())
        FBits.resize(size_t(I) + 1);
    FBits[size_t(I)] = V;
}

// Gives the index of the first false bit. When there is none, find returns the end and the result
// equals the size: bits 1, 1, 0 give 2, and so do bits 1, 1. Passing that index to SetBit is valid
// and appends a bit.
int32_t TQzBits::OpenBit() const
{
    const auto it = std::find(FBits.begin(), FBits.end(), false);
    return int32_t(it - FBits.begin());
}

// Registers the new component with its owner, which from then on deletes it. With a null owner
// nothing does so, and the creator stays responsible.
TQzComponent::TQzComponent(TQzComponent* AOwner)
    : FOwner(AOwner)
{
    if (FOwner)
        FOwner->FComponents.push_back(this);
}

TQzComponent::~TQzComponent()
{
    // Owned components are deleted in reverse order of their creation. FOwner is cleared first
    // because the child's destructor would otherwise erase itself from FComponents while this loop
    // is walking through it.
    for (auto it = FComponents.rbegin(); it != FComponents.rend(); ++it) {
        (*it)->FOwner = nullptr;
        delete *it;
    }
    // A component deleted on its own leaves its owner's list here, so the owner does not delete it
    // a second time.
    if (FOwner) {
        auto& l = FOwner->FComponents;
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
}

// Throws for a negative index as well as for one at or past the count; valid indexes run from 0 to
// the count less one.
TQzComponent* TQzComponent::Component(int32_t I) const
{
    if (I < 0 || size_t(I) >= FComponents.size())
        throw EListError(u"List index out of bounds (%d)", { I });
    return FComponents[size_t(I)];
}

// --- zip archives --------------------------------------------------------------------

namespace {

// The noreturn mark matters to the callers: after a failed open they call this and then go on to
// use the pointer without a return of their own.
[[noreturn]] void ZipError(StringView What, const String& Name)
{
    throw EStreamError(u"%s: %s", { String(What), Name });
}

// The file an archive entry is written to: refused when the entry's name
// leads out of the target folder (absolute names, "..").
fs::path EntryTarget(const String& Folder, const String& Entry)
{
    // The folder is made absolute and freed of dot parts, so that it can be compared with the
    // target part by part. This works on the text of the path, and the folder need not exist yet.
    const fs::path base = fs::absolute(fs::path(StringToUTF8(Folder))).lexically_normal();
    const fs::path rel = fs::path(StringToUTF8(Entry)).lexically_normal();
    const fs::path target = (base / rel).lexically_normal();
    auto b = base.begin(), t = target.begin();
    // Compares whole path parts rather than characters, so /tmp/out2 does not pass for a child of
    // /tmp/out. With the folder /tmp/out, the entry ../x becomes /tmp/x and fails at the part
    // "out", while a/../b becomes /tmp/out/b and passes. A trailing slash on the folder yields an
    // empty last part, where the walk stops.
    for (; b != base.end() && !b->empty(); ++b, ++t)
        if (t == target.end() || *b != *t)
            ZipError(u"Archive entry outside the target folder", Entry);
    // An absolute entry name replaces the base when the two are joined, so one that happens to
    // point into the folder gets through the loop above. It is refused here all the same.
    if (rel.is_absolute() || target == base)
        ZipError(u"Archive entry outside the target folder", Entry);
    return target;
}

} // namespace

// An archive still open at this point is discarded: changes made since Open are written only by an
// explicit Close.
TQzZipFile::~TQzZipFile()
{
    if (FZip)
        zip_discard(static_cast<zip_t*>(FZip));
}

// Guards the methods that pass FZip to libzip. FZip is null before the first Open, after Close and
// after an Open that failed.
void TQzZipFile::CheckOpen() const
{
    if (!FZip)
        throw EInvalidOperation(u"The zip file is not open");
}

// An archive that is still open is closed first, which writes its changes. If that write fails,
// the exception leaves this method before the new file is touched.
void TQzZipFile::Open(const String& FileName, int32_t Mode)
{
    Close();
    // Mode 1 starts an empty archive even if the file exists, mode 2 opens the file or creates it,
    // and any other value opens an existing archive for reading only.
    const int flags = Mode == 1 ? ZIP_CREATE | ZIP_TRUNCATE : Mode == 2 ? ZIP_CREATE : ZIP_RDONLY;
    int err = 0;
    FZip = zip_open(StringToUTF8(FileName).c_str(), flags, &err);
    if (!FZip)
        ZipError(u"Cannot open zip file", FileName);
}

// Closing is what writes the added entries to disk. Without an open archive the call does nothing,
// so it may be repeated.
void TQzZipFile::Close()
{
    if (!FZip)
        return;
    zip_t* z = static_cast<zip_t*>(FZip);
    // Cleared before the write, so that a failure below does not leave a pointer behind for the
    // destructor to discard again.
    FZip = nullptr;
    if (zip_close(z) != 0) {
        // A failed zip_close leaves the archive handle allocated, so it has to be released
        // separately. The pending changes are lost.
        zip_discard(z);
        throw EStreamError(u"Cannot write the zip file");
    }
}

// Adds a file from disk under the given archive name and replaces an entry that already has this
// name. libzip reads the file while the archive is being closed, so it must stay in place and
// unchanged until Close.
void TQzZipFile::Add(const String& FileName, const String& ArchiveFileName)
{
    CheckOpen();
    // Start 0 and length -1 take the file from its beginning to its end.
    zip_source_t* src = zip_source_file(static_cast<zip_t*>(FZip), StringToUTF8(FileName).c_str(), 0, -1);
    if (!src || zip_file_add(static_cast<zip_t*>(FZip), StringToUTF8(ArchiveFileName).c_str(), src,
                    ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
            < 0) {
        // The archive takes over the source only when zip_file_add succeeds; after a failure it
        // still belongs to this method.
        if (src)
            zip_source_free(src);
        ZipError(u"Cannot add to the zip file", FileName);
    }
}

// Works like Add but takes the content from memory, stored as UTF-8. The bytes are copied because
// libzip needs them until Close, long after the local string is gone.
void TQzZipFile::AddText(const String& Text, const String& ArchiveFileName)
{
    CheckOpen();
    const std::string u = StringToUTF8(Text);
    // The memory must come from malloc, since libzip releases it with free. At least one byte is
    // asked for because malloc(0) may return null, so an empty text also gets a real buffer.
    void* copy = malloc(u.size() ? u.size() : 1);
    std::copy(u.begin(), u.end(), static_cast<char*>(copy));
    // The final 1 hands the buffer over to the source, which frees it along with itself.
    zip_source_t* src = zip_source_buffer(static_cast<zip_t*>(FZip), copy, u.size(), 1);
    if (!src || zip_file_add(static_cast<zip_t*>(FZip), StringToUTF8(ArchiveFileName).c_str(), src,
                    ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
            < 0) {
        // Once the source exists it owns the copy, so releasing the source is enough, and a
        // further free would release the memory twice. Only when no source was made does the copy
        // have to be freed here.
        if (src)
            zip_source_free(src);
        else
            free(copy);
        ZipError(u"Cannot add to the zip file", ArchiveFileName);
    }
}

// Returns a whole entry as text and throws when the archive has none of that name.
String TQzZipFile::ReadText(const String& ArchiveFileName)
{
    CheckOpen();
    zip_file_t* f = zip_fopen(static_cast<zip_t*>(FZip), StringToUTF8(ArchiveFileName).c_str(), 0);
    if (!f)
        ZipError(u"No such file in the zip file", ArchiveFileName);
    std::string data;
    char buf[4096];
    // Reads up to 4096 bytes at a time, so an entry of 10000 bytes takes at least three rounds. A
    // result of 0 marks the end.
    for (zip_int64_t n; (n = zip_fread(f, buf, sizeof buf)) > 0;)
        data.append(buf, size_t(n));
    zip_fclose(f);
    // Decoding waits until the bytes are complete, because a UTF-8 character may be split between
    // two reads.
    return UTF8ToString(data);
}

// Writes one entry below Path, keeping the folders in its name: a/b.txt extracted to out lands in
// out/a/b.txt. A file already there is overwritten.
void TQzZipFile::Extract(const String& ArchiveFileName, const String& Path)
{
    CheckOpen();
    // The target is checked before anything is opened or created, so a refused name leaves no
    // folder or file behind.
    const fs::path target = EntryTarget(Path, ArchiveFileName);
    zip_file_t* f = zip_fopen(static_cast<zip_t*>(FZip), StringToUTF8(ArchiveFileName).c_str(), 0);
    if (!f)
        ZipError(u"No such file in the zip file", ArchiveFileName);
    // An archive may hold a/b.txt without an entry for the folder a, and opening the output file
    // would fail if that folder were missing.
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    char buf[4096];
    for (zip_int64_t n; (n = zip_fread(f, buf, sizeof buf)) > 0;)
        out.write(buf, std::streamsize(n));
    zip_fclose(f);
}

// Extracts the entries in archive order. An exception from one of them ends the loop, and the
// files written before it stay on disk.
void TQzZipFile::ExtractAll(const String& Path)
{
    for (int32_t i = 0; i < FileCount(); ++i) {
        const String name = FileName(i);
        // A name ending in a slash stands for a folder and has no content to write. Extract makes
        // folders as files need them, so an empty folder in the archive is not created.
        if (!name.empty() && name.back() != u'/')
            Extract(name, Path);
    }
}

int32_t TQzZipFile::FileCount() const
{
    CheckOpen();
    // Flag 0 asks for the archive's present state, which includes entries added since Open.
    return int32_t(zip_get_num_entries(static_cast<zip_t*>(FZip), 0));
}

String TQzZipFile::FileName(int32_t Index) const
{
    CheckOpen();
    // Indexes start at 0. A negative one turns into a huge unsigned number in the cast, for which
    // libzip returns null just as for an index past the end.
    const char* n = zip_get_name(static_cast<zip_t*>(FZip), zip_uint64_t(Index), 0);
    if (!n)
        throw EListError(u"List index out of bounds (%d)", { Index });
    return UTF8ToString(n);
}

// --- enumerators -----------------------------------------------------------------------

namespace {

// Walks over anything that can be read by position: the getter turns an index into a value. Next
// must be called before the first GetCurrent, because the index starts at -1. The count is fixed
// on creation, so items appended during a loop are not visited.
template <class F> class TIndexEnumerator : public TQzScriptEnumerator {
public:
    TIndexEnumerator(int ACount, F AGet)
        : FCount(ACount)
        , FGet(std::move(AGet))
    {
    }
    // With a count of 2, the calls give true for index 0, true for 1 and then false. An empty
    // source gives false at once.
    bool Next() override { return ++FIndex < FCount; }
    void GetCurrent(Variant& Value) override { Value = FGet(FIndex); }

private:
    int FIndex = -1;
    int FCount;
    F FGet;
};

// Lets the compiler deduce the getter's type, which for a lambda has no name that could be written
// out.
template <class F> std::unique_ptr<TQzScriptEnumerator> Enumerate(int Count, F Get)
{
    return std::make_unique<TIndexEnumerator<F>>(Count, std::move(Get));
}

// An object of another class gives a count of 0, so the getter is not called with the null
// pointer. The enumerator keeps only a pointer, and the list has to outlive the loop.
std::unique_ptr<TQzScriptEnumerator> StringListEnumerator(TObject* O)
{
    auto* l = dynamic_cast<TStringList*>(O);
    return Enumerate(l ? l->Count() : 0, [l](int i) { return Variant(l->Get(i)); });
}

// Serves TList and TObjectList alike, since the cast also accepts classes derived from
// TQzObjectListNoOwn.
std::unique_ptr<TQzScriptEnumerator> ListEnumerator(TObject* O)
{
    auto* l = dynamic_cast<TQzObjectListNoOwn*>(O);
    return Enumerate(l ? int(l->Items.size()) : 0, [l](int i) { return ObjectToVariant(l->Items[size_t(i)]); });
}

// Also called just for its exception, before an erase or an overwrite at the same index.
TObject* CheckedItem(const std::vector<TObject*>& Items, int32_t I)
{
    if (I < 0 || size_t(I) >= Items.size())
        throw EListError(u"List index out of bounds (%d)", { I });
    return Items[size_t(I)];
}

// A character property takes a one-character string, as a script writes it.
char16_t OneCharacter(const String& v, StringView property)
{
    // The length counts UTF-16 units, so an empty text is refused, and so is a single character
    // that needs a surrogate pair.
    if (v.size() != 1)
        throw EListError(u"Invalid %s value ('%s')", { property, v });
    return v[0];
}

// Describes the list's members for scripts. Lambdas stand in where the C++ signature differs from
// the script's, for instance to narrow an index to int32_t or to pass a character as a string. A
// null setter makes a property read-only, as with Count and Names.
const TClassInfo* StringListInfo()
{
    return DescribeClass<TStringList>(u"TStringList", [](auto& r) {
        r.Constructor(u"Create", [] { return new TStringList; })
            .Method(u"Add", [](TStringList& l, const String& s) { return int32_t(l.Add(s)); }, { u"S" })
            .Method(u"Delete", [](TStringList& l, int32_t i) { l.Delete(i); }, { u"Index" })
            .Method(u"Insert", [](TStringList& l, int32_t i, const String& s) { l.Insert(i, s); }, { u"Index", u"S" })
            .Method(u"Clear", [](TStringList& l) { l.Clear(); })
            .Method(u"IndexOf", [](const TStringList& l, const String& s) { return int32_t(l.IndexOf(s)); }, { u"S" })
            .Method(u"Sort", [](TStringList& l) { l.Sort(); })
            .Method(u"IndexOfName", [](const TStringList& l, const String& n) { return int32_t(l.IndexOfName(n)); },
                { u"Name" })
            .Method(u"Exchange", [](TStringList& l, int32_t a, int32_t b) { l.Exchange(a, b); }, { u"Index1", u"Index2" })
            .Method(u"LoadFromFile", [](TStringList& l, const String& f) { l.LoadFromFile(f); }, { u"FileName" })
            .Method(u"SaveToFile", [](const TStringList& l, const String& f) { l.SaveToFile(f); }, { u"FileName" })
            .IndexedProperty(
                u"Values", [](const TStringList& l, const String& n) { return l.Values(n); },
                [](TStringList& l, const String& n, const String& v) { l.SetValue(n, v); }, false)
            .IndexedProperty(
                u"Names", [](const TStringList& l, int32_t i) { return l.Names(i); }, nullptr, false)
            .IndexedProperty(
                u"ValueFromIndex", [](const TStringList& l, int32_t i) { return l.ValueFromIndex(i); }, nullptr, false)
            .Property(u"Duplicates", [](const TStringList& l) { return int32_t(l.Duplicates()); },
                [](TStringList& l, int32_t v) {
                    // The number comes from a script and is checked before the cast to the
                    // enumeration. The test relies on dupError being the highest value, so one
                    // added after it needs a new limit here.
                    if (v < 0 || v > int32_t(TDuplicates::dupError))
                        throw EListError(u"Invalid Duplicates value (%d)", { v });
                    l.SetDuplicates(TDuplicates(v));
                }, nullptr, TMemberVisibility::mvPublic)
            .Property(u"CaseSensitive", [](const TStringList& l) { return l.CaseSensitive(); },
                [](TStringList& l, bool v) { l.SetCaseSensitive(v); }, nullptr, TMemberVisibility::mvPublic)
            .Property(u"Count", [](const TStringList& l) { return int32_t(l.Count()); }, nullptr, nullptr,
                TMemberVisibility::mvPublic)
            .Property(u"Text", [](const TStringList& l) { return l.Text(); },
                [](TStringList& l, const String& v) { l.SetText(v); }, nullptr, TMemberVisibility::mvPublic)
            .Property(u"CommaText", [](const TStringList& l) { return l.CommaText(); },
                [](TStringList& l, const String& v) { l.SetCommaText(v); }, nullptr, TMemberVisibility::mvPublic)
            .Property(u"DelimitedText", [](const TStringList& l) { return l.DelimitedText(); },
                [](TStringList& l, const String& v) { l.SetDelimitedText(v); }, nullptr, TMemberVisibility::mvPublic)
            .Property(u"Delimiter", [](const TStringList& l) { return String(1, l.Delimiter()); },
                [](TStringList& l, const String& v) { l.SetDelimiter(OneCharacter(v, u"Delimiter")); }, nullptr,
                TMemberVisibility::mvPublic)
            .Property(u"QuoteChar", [](const TStringList& l) { return String(1, l.QuoteChar()); },
                [](TStringList& l, const String& v) { l.SetQuoteChar(OneCharacter(v, u"QuoteChar")); }, nullptr,
                TMemberVisibility::mvPublic)
            .Property(u"StrictDelimiter", [](const TStringList& l) { return l.StrictDelimiter(); },
                [](TStringList& l, bool v) { l.SetStrictDelimiter(v); }, nullptr, TMemberVisibility::mvPublic)
            .Property(u"Sorted", [](const TStringList& l) { return l.Sorted(); },
                [](TStringList& l, bool v) { l.SetSorted(v); }, nullptr, TMemberVisibility::mvPublic)
            .IndexedProperty(
                u"Strings", [](const TStringList& l, int32_t i) { return l.Get(i); },
                [](TStringList& l, int32_t i, const String& v) { l.Put(i, v); }, true);
    });
}

} // namespace

// Each class is described first and then registered under its script name, together with the text
// of its constructor's declaration. Classes that a script can loop over also pass an enumerator.
void TQzScriptGlobal::RegisterCollectionClasses()
{
    const TClassInfo* bits = DescribeClass<TQzBits>(u"TBits", [](auto& r) {
        r.Constructor(u"Create", [] { return new TQzBits; })
            .Property(u"Size", &TQzBits::Size, &TQzBits::SetSize, nullptr, TMemberVisibility::mvPublic)
            .Method(u"OpenBit", &TQzBits::OpenBit)
            .IndexedProperty(u"Bits", &TQzBits::Bit, &TQzBits::SetBit, true);
    });
    RegisterLibraryClass(*this, bits, u"Create()");
    const TClassInfo* coll = DescribeClass<TQzCollection>(u"TCollection", [](auto& r) {
        r.Constructor(u"Create", [](TObject* c) { return new TQzCollection(c); }, { u"ItemClass" })
            .Property(u"Count", [](const TQzCollection& c) { return int32_t(c.Items.size()); }, nullptr, nullptr,
                TMemberVisibility::mvPublic)
            .Method(u"Clear", [](TQzCollection& c) { c.Items.clear(); });
    });
    RegisterLibraryClass(*this, coll, u"Create(ItemClass: TObject)");
    // TStrings is the script name of the same list class.
    const TClassInfo* sl = StringListInfo();
    TScriptClass* strings = RegisterLibraryClass(*this, sl, u"Create()", StringListEnumerator);
    // The alias is added only when no class of this name is known yet.
    if (!FClassList.Find(u"TStrings")) {
        auto alias = std::make_unique<TScriptClass>(u"TStrings", this);
        // Both names share one class description, parent and enumerator, so neither is derived
        // from the other.
        alias->ClassPtr = sl;
        alias->Parent = strings->Parent;
        alias->EnumeratorClass = StringListEnumerator;
        // Add takes over the object and returns a plain pointer to it. The local alias is empty
        // after the move and must not be used any more.
        TScriptClass* a = FClassList.Add(std::move(alias));
        a->GetClassMethods();
        FClassList.Add(nullptr, strings);
    }
    // The values of TStringList.Duplicates.
    RegisterConst(u"dupIgnore", Variant(int32_t(TDuplicates::dupIgnore)));
    // Registered as integers because the Duplicates property reads and writes an int32_t, so a
    // script can assign these names to it directly.
    RegisterConst(u"dupAccept", Variant(int32_t(TDuplicates::dupAccept)));
    RegisterConst(u"dupError", Variant(int32_t(TDuplicates::dupError)));
    // The list stores bare pointers. Delete and Clear take them out of the list but do not destroy
    // the objects.
    const TClassInfo* list = DescribeClass<TQzObjectListNoOwn>(u"TList", [](auto& r) {
        r.Constructor(u"Create", [] { return new TQzObjectListNoOwn; })
            .Method(
                u"Add",
                [](TQzObjectListNoOwn& l, TObject* o) {
                    l.Items.push_back(o);
                    // The result is the index of the new item, so the first Add returns 0.
                    return int32_t(l.Items.size() - 1);
                },
                { u"Item" })
            .Method(
                u"Delete",
                [](TQzObjectListNoOwn& l, int32_t i) {
                    // Called only to throw on a bad index, since erasing outside the vector is
                    // undefined.
                    CheckedItem(l.Items, i);
                    l.Items.erase(l.Items.begin() + i);
                },
                { u"Index" })
            .Method(
                u"IndexOf",
                [](const TQzObjectListNoOwn& l, TObject* o) {
                    // Compares object pointers, not contents, and returns the first match, or -1
                    // if there is none.
                    const auto it = std::find(l.Items.begin(), l.Items.end(), o);
                    return it == l.Items.end() ? int32_t(-1) : int32_t(it - l.Items.begin());
                },
                { u"Item" })
            .Method(u"Clear", [](TQzObjectListNoOwn& l) { l.Items.clear(); })
            .Property(u"Count", [](const TQzObjectListNoOwn& l) { return int32_t(l.Items.size()); }, nullptr, nullptr,
                TMemberVisibility::mvPublic)
            .IndexedProperty(
                u"Items", [](const TQzObjectListNoOwn& l, int32_t i) { return CheckedItem(l.Items, i); },
                [](TQzObjectListNoOwn& l, int32_t i, TObject* o) {
                    // Assignment replaces an existing slot only. An index equal to Count throws
                    // and does not append.
                    CheckedItem(l.Items, i);
                    l.Items[size_t(i)] = o;
                },
                true);
    });
    RegisterLibraryClass(*this, list, u"Create()", ListEnumerator);
    const TClassInfo* comp = DescribeClass<TQzComponent>(u"TComponent", [](auto& r) {
        // The owner arrives as a plain object. If it is null or not a component, the cast gives
        // null and the new component has no owner.
        r.Constructor(
             u"Create", [](TObject* owner) { return new TQzComponent(dynamic_cast<TQzComponent*>(owner)); },
             { u"AOwner" })
            .Field(u"Name", &TQzComponent::Name, nullptr, TMemberVisibility::mvPublished)
            .Field(u"Tag", &TQzComponent::Tag, nullptr, TMemberVisibility::mvPublished)
            .Property(u"Owner", &TQzComponent::Owner, nullptr, nullptr, TMemberVisibility::mvPublic)
            .Property(u"ComponentCount", &TQzComponent::ComponentCount, nullptr, nullptr, TMemberVisibility::mvPublic)
            .IndexedProperty(u"Components", &TQzComponent::Component, nullptr, false);
    });
    RegisterLibraryClass(*this, comp, u"Create(AOwner: TObject)");
    static const char16_t* const shift[]
        = { u"ssShift", u"ssAlt", u"ssCtrl", u"ssLeft", u"ssRight", u"ssMiddle", u"ssDouble", u"ssTouch", u"ssPen",
              u"ssCommand" };
    // A name's position in the array is its value, from ssShift = 0 to ssCommand = 9. Reordering
    // the names changes the constants, and the bound 10 has to follow the length of the array.
    for (int i = 0; i < 10; ++i)
        RegisterConst(shift[i], Variant(int32_t(i)));
    const TClassInfo* ini = DescribeClass<TQzIniFile>(u"TIniFile", [](auto& r) {
        r.Constructor(u"Create", [](const String& f) { return new TQzIniFile(f); }, { u"FileName" })
            .Method(u"ReadString", &TQzIniFile::ReadString, { u"Section", u"Ident", u"Default" })
            .Method(u"WriteString", &TQzIniFile::WriteString, { u"Section", u"Ident", u"Value" })
            .Method(
                u"ReadInteger",
                [](const TQzIniFile& f, const String& s, const String& i, int32_t d) {
                    // Reads with an empty default, so a missing key and a text that is not a
                    // number both end in the script's default d.
                    return StrToIntDef(f.ReadString(s, i, String()), d);
                },
                { u"Section", u"Ident", u"Default" })
            .Method(
                u"WriteInteger",
                [](TQzIniFile& f, const String& s, const String& i, int32_t v) { f.WriteString(s, i, IntToStr(v)); },
                { u"Section", u"Ident", u"Value" })
            .Method(
                u"ReadBool",
                [](const TQzIniFile& f, const String& s, const String& i, bool d) {
                    // A missing or empty entry gives the default, "0" gives false and any other
                    // text gives true. This fits WriteBool, which stores 1 or 0.
                    const String v = f.ReadString(s, i, String());
                    return v.empty() ? d : v != u"0";
                },
                { u"Section", u"Ident", u"Default" })
            .Method(
                u"WriteBool",
                [](TQzIniFile& f, const String& s, const String& i, bool v) { f.WriteString(s, i, v ? u"1" : u"0"); },
                { u"Section", u"Ident", u"Value" })
            .Method(u"SectionExists", &TQzIniFile::SectionExists, { u"Section" })
            .Method(u"ValueExists", &TQzIniFile::ValueExists, { u"Section", u"Ident" })
            .Method(u"DeleteKey", &TQzIniFile::DeleteKey, { u"Section", u"Ident" })
            .Method(u"EraseSection", &TQzIniFile::EraseSection, { u"Section" })
            .Method(u"ReadSections", &TQzIniFile::Sections)
            .Method(u"ReadSection", &TQzIniFile::Keys, { u"Section" })
            .Method(u"UpdateFile", &TQzIniFile::UpdateFile)
            .Property(u"FileName", [](const TQzIniFile& f) { return f.FileName; }, nullptr, nullptr,
                TMemberVisibility::mvPublic);
    });
    // The tgSystem group is the same one that FileHelper sets on its methods.
    RegisterLibraryClass(*this, ini, u"Create(const FileName: string)", nullptr, tgSystem);
}

namespace {

// The object list of scripts is a list (TList) under its own name.
class TQzScriptObjectList : public TQzObjectListNoOwn { };

// Registers a helper type and the script class that exposes it: File gives TFileHelper and TFile.
// Members has to fill the type before the class is made from it, and the loop then puts the
// resulting methods into the tgSystem group.
template <class F> void FileHelper(TQzScriptGlobal& G, const char16_t* Name, F Members)
{
    TClassInfo& h = RegisterHelperType(String(u"T") + Name + u"Helper");
    TClassRegistration<TObject> r(h);
    Members(r);
    TScriptClass* c = G.RegisterHelperClass(String(u"T") + Name, &h);
    for (TScriptFunc* f : c->Methods.GetAll())
        f->TrustGroup = tgSystem;
}

// Reads the file in binary mode so that its bytes reach the decoder unchanged, including a byte
// order mark at the start. A missing file throws, while an empty one gives an empty text.
String ReadFileText(const String& Name)
{
    std::ifstream f(StringToUTF8(Name), std::ios::binary);
    if (!f)
        throw EFOpenError(u"Cannot open file \"%s\"", { Name });
    std::stringstream ss;
    ss << f.rdbuf();
    return DecodeTextWithBOM(ss.str());
}

// Writes UTF-8 and adds no byte order mark. Both modes create a missing file; Append keeps the
// present content and the other mode drops it. A missing folder is not created, so opening fails
// and throws.
void WriteFileText(const String& Name, const String& Text, bool Append)
{
    std::ofstream f(StringToUTF8(Name), std::ios::binary | (Append ? std::ios::app : std::ios::trunc));
    if (!f)
        throw EFCreateError(u"Cannot create file \"%s\"", { Name });
    f << StringToUTF8(Text);
}

// Lists one level only, without going into subfolders. The results start with the given path:
// listing data gives data/a.txt. With Folders false, whatever is not a directory is taken.
std::vector<String> Listing(const String& Path, bool Folders)
{
    std::vector<String> r;
    for (const auto& e : fs::directory_iterator(fs::path(StringToUTF8(Path))))
        if (e.is_directory() == Folders)
            r.push_back(UTF8ToString(e.path().string()));
    // A directory iterator promises no order, so sorting makes the result repeatable.
    std::sort(r.begin(), r.end());
    return r;
}

// Script texts reach the file system as UTF-8, and S turns a path back into text the same way.
fs::path P(const String& S)
{
    return fs::path(StringToUTF8(S));
}

String S(const fs::path& P)
{
    return UTF8ToString(P.string());
}

} // namespace

// Registers the object list, stack, queue and zip classes in the same manner as
// RegisterCollectionClasses: describe, then register.
void TQzScriptGlobal::RegisterContainerClasses()
{
    // The second type names the base class, so only the constructor is described here.
    const TClassInfo* objs = DescribeClass<TQzScriptObjectList, TQzObjectListNoOwn>(u"TObjectList", [](auto& r) {
        r.Constructor(u"Create", [] { return new TQzScriptObjectList; });
    });
    RegisterLibraryClass(*this, objs, u"Create()", ListEnumerator);
    // The end of Items is the top of the stack: after pushing 1, 2 and 3, Pop returns 3. Pop
    // throws on an empty stack, while Peek returns nil.
    const TClassInfo* stack = DescribeClass<TQzObjectStack>(u"TObjectStack", [](auto& r) {
        r.Constructor(u"Create", [] { return new TQzObjectStack; })
            .Method(
                u"Push",
                [](TQzObjectStack& s, TObject* o) {
                    s.Items.push_back(o);
                    // Returning the object lets a script create and push it in a single
                    // expression.
                    return o;
                },
                { u"AObject" })
            .Method(u"Pop",
                [](TQzObjectStack& s) {
                    if (s.Items.empty())
                        throw EListError(u"Stack is empty");
                    // The pointer is read before the slot is removed. The object itself is not
                    // destroyed but passes to the caller.
                    TObject* o = s.Items.back();
                    s.Items.pop_back();
                    return o;
                })
            .Method(u"Peek", [](const TQzObjectStack& s) { return s.Items.empty() ? nullptr : s.Items.back(); })
            .Method(u"Count", [](const TQzObjectStack& s) { return int32_t(s.Items.size()); });
    });
    RegisterLibraryClass(*this, stack, u"Create()");
    // Items enter at the back and leave at the front, so after 1, 2 and 3 Dequeue returns 1. As
    // with the stack, Dequeue throws when empty and Peek returns nil.
    const TClassInfo* queue = DescribeClass<TQzObjectQueue>(u"TObjectQueue", [](auto& r) {
        r.Constructor(u"Create", [] { return new TQzObjectQueue; })
            .Method(
                u"Enqueue",
                [](TQzObjectQueue& q, TObject* o) {
                    q.Items.push_back(o);
                    return o;
                },
                { u"AObject" })
            .Method(u"Dequeue",
                [](TQzObjectQueue& q) {
                    if (q.Items.empty())
                        throw EListError(u"Queue is empty");
                    TObject* o = q.Items.front();
                    q.Items.pop_front();
                    return o;
                })
            .Method(u"Peek", [](const TQzObjectQueue& q) { return q.Items.empty() ? nullptr : q.Items.front(); })
            .Method(u"Count", [](const TQzObjectQueue& q) { return int32_t(q.Items.size()); });
    });
    RegisterLibraryClass(*this, queue, u"Create()");
    const TClassInfo* zip = DescribeClass<TQzZipFile>(u"TZipFile", [](auto& r) {
        r.Constructor(u"Create", [] { return new TQzZipFile; })
            .Method(u"Open", &TQzZipFile::Open, { u"FileName", u"Mode" })
            .Method(u"Close", &TQzZipFile::Close)
            .Method(u"Add", &TQzZipFile::Add, { u"FileName", u"ArchiveFileName" })
            .Method(u"AddText", &TQzZipFile::AddText, { u"Text", u"ArchiveFileName" })
            .Method(u"Extract", &TQzZipFile::Extract, { u"FileName", u"Path" })
            .Method(u"ExtractAll", &TQzZipFile::ExtractAll, { u"Path" })
            .Method(u"ReadText", &TQzZipFile::ReadText, { u"FileName" })
            .Method(u"FileCount", &TQzZipFile::FileCount)
            .Method(u"FileName", &TQzZipFile::FileName, { u"Index" });
    });
    RegisterLibraryClass(*this, zip, u"Create()", nullptr, tgSystem);
}

// These helpers have class methods only, so a script calls them on the class name without creating
// an object. Failures in the file system calls surface as std::filesystem exceptions.
void TQzScriptGlobal::RegisterFileHelpers()
{
    // CreateDirectory also makes missing parent folders and accepts a folder that exists. Delete
    // removes an empty folder; one that still has content raises an error.
    FileHelper(*this, u"Directory", [](auto& r) {
        r.ClassMethod(u"Exists", [](const String& p) { return fs::is_directory(P(p)); }, { u"Path" })
            .ClassMethod(u"CreateDirectory", [](const String& p) { fs::create_directories(P(p)); }, { u"Path" })
            .ClassMethod(u"Delete", [](const String& p) { fs::remove(P(p)); }, { u"Path" })
            .ClassMethod(u"GetFiles", [](const String& p) { return Listing(p, false); }, { u"Path" })
            .ClassMethod(u"GetDirectories", [](const String& p) { return Listing(p, true); }, { u"Path" })
            .ClassMethod(u"GetCurrentDirectory", [] { return S(fs::current_path()); });
    });
    // Copy overwrites an existing target. Move is a rename, so it cannot carry a file over to
    // another file system.
    FileHelper(*this, u"File", [](auto& r) {
        r.ClassMethod(u"Exists", [](const String& p) { return fs::is_regular_file(P(p)); }, { u"Path" })
            .ClassMethod(u"ReadAllText", &ReadFileText, { u"Path" })
            .ClassMethod(
                u"WriteAllText", [](const String& p, const String& t) { WriteFileText(p, t, false); },
                { u"Path", u"Contents" })
            .ClassMethod(
                u"AppendAllText", [](const String& p, const String& t) { WriteFileText(p, t, true); },
                { u"Path", u"Contents" })
            .ClassMethod(u"Delete", [](const String& p) { fs::remove(P(p)); }, { u"Path" })
            .ClassMethod(
                u"Copy",
                [](const String& a, const String& b) { fs::copy_file(P(a), P(b), fs::copy_options::overwrite_existing); },
                { u"SourceFileName", u"DestFileName" })
            .ClassMethod(
                u"Move", [](const String& a, const String& b) { fs::rename(P(a), P(b)); },
                { u"SourceFileName", u"DestFileName" });
    });
    // Path texts only: nothing of the file system is touched.
    TClassInfo& path = RegisterHelperType(u"TPathHelper");
    // The results follow std::filesystem: GetExtension keeps the dot, so b.txt gives .txt, and
    // only the last extension counts, so b.tar.gz without its extension is b.tar. Combine returns
    // the second path alone when that one is absolute. ChangeExtension adds a missing dot: a.txt
    // with md gives a.md.
    TClassRegistration<TObject>(path)
        .ClassMethod(u"Combine", [](const String& a, const String& b) { return S(P(a) / P(b)); }, { u"Path1", u"Path2" })
        .ClassMethod(u"GetFileName", [](const String& p) { return S(P(p).filename()); }, { u"FileName" })
        .ClassMethod(u"GetExtension", [](const String& p) { return S(P(p).extension()); }, { u"FileName" })
        .ClassMethod(u"GetDirectoryName", [](const String& p) { return S(P(p).parent_path()); }, { u"FileName" })
        .ClassMethod(
            u"GetFileNameWithoutExtension", [](const String& p) { return S(P(p).stem()); }, { u"FileName" })
        .ClassMethod(
            u"ChangeExtension", [](const String& p, const String& e) { return S(P(p).replace_extension(P(e))); },
            { u"Path", u"Extension" });
    // Registered directly and not through FileHelper, so the methods are not put into the tgSystem
    // group.
    RegisterHelperClass(u"TPath", &path);
}

} // namespace qz
