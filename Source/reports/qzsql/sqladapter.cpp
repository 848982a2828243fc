/*
 * Turns the rows of a dataset, or the entries of a folder, into a DATAPACKET tree, in the caller's
 * thread or on a load thread. GetXML gets a dataset from the subclass, DatasetToXML copies its
 * fields and rows, and Commit follows once that succeeded. GetXMLAsync runs the same GetXML from a
 * TLoadThread, which brings progress and the result to the main thread; both threads work on the
 * adapter's members, of which only the loading and cancel flags are atomic. Adapter classes are
 * found by name in a registry of factories guarded by a mutex.
 */
#include "qzsql/sqladapter.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/core/unitstart.h"
#include "platform/text/formatsettings.h"
#include "platform/text/numfmt.h"
#include "platform/threads/mainthread.h"
#include "platform/threads/threads.h"
#include "qztemplates/fileroots.h"
#include "qzutils/base64.h"
#include "qzutils/strutils.h"

namespace qz {

using plat::String;
using plat::StringView;
using plat::TFieldType;

namespace {

// The integer and float groups list the same types as the switch in DatasetToXML, so a type added
// to one belongs in the other too. A type not named here is declared as "string".
const char16_t* TypeWord(TFieldType T)
{
    switch (T) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftLongWord:
    case TFieldType::ftShortint:
    case TFieldType::ftByte: return u"integer";
    case TFieldType::ftBoolean: return u"boolean";
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
    case TFieldType::ftExtended:
    case TFieldType::ftSingle: return u"float";
    case TFieldType::ftDate: return u"date";
    case TFieldType::ftTime: return u"time";
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp: return u"datetime";
    case TFieldType::ftBytes:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
    case TFieldType::ftOraBlob: return u"blob";
    default: return u"string";
    }
}

// Needs a value from 0 to 99: 7 gives "07", while 100 would give ":0", since the first digit is
// computed without a check.
String TwoDigits(int v)
{
    return String(1, char16_t(u'0' + v / 10)) + char16_t(u'0' + v % 10);
}

// The year is padded to four digits, so 987 becomes "0987" and the text has a fixed width that
// sorts by date.
String DateText(plat::TDateTime V)
{
    int y, m, d;
    plat::DecodeDate(V, y, m, d);
    String s = plat::IntToStr(y);
    while (s.size() < 4)
        s.insert(s.begin(), u'0');
    return s + u"-" + TwoDigits(m) + u"-" + TwoDigits(d);
}

// Gives 19 characters, such as "2024-03-05 07:08:09"; milliseconds are dropped.
String DateTimeText(plat::TDateTime V)
{
    int h, n, s, ms;
    plat::DecodeTime(V, h, n, s, ms);
    return DateText(V) + u" " + TwoDigits(h) + u":" + TwoDigits(n) + u":" + TwoDigits(s);
}

struct TRegistry {
    std::mutex Lock;
    std::map<String, TQzSQLAdapterClass> Classes;
};

// A static inside the function is built on first use, so code that registers during static
// initialisation finds the registry ready.
TRegistry& Registry()
{
    static TRegistry r;
    return r;
}

// Gives local time. The C structure counts years from 1900 and months from 0, so 124 and 0 mean
// January 2024; a leap second of 60 is lowered to 59.
plat::TDateTime FromTimeT(time_t T)
{
    struct tm tm {};
    localtime_r(&T, &tm);
    return plat::EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)
        + plat::EncodeTime(tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59), 0);
}

} // namespace

// --- the load thread ----------------------------------------------------------

class TQzSQLAdapter::TLoadThread : public plat::TThread {
public:
    // The query and parameters are kept as the thread's own copies, so the caller's may go once
    // the load has started. The adapter is held by reference and has to outlive the thread.
    TLoadThread(TQzSQLAdapter& AAdapter, String ASQL, std::vector<plat::Variant> AParams,
        TQzAdapterReadyEvent AOnReady, plat::TObject* AUserData)
        : TThread(u"QzAdapterLoad")
        , Adapter(AAdapter)
        , SQL(std::move(ASQL))
        , Params(std::move(AParams))
        , OnReady(std::move(AOnReady))
        , UserData(AUserData)
    {
    }
    // Waits here because Execute still uses the members, which are destroyed right after this
    // body.
    ~TLoadThread() override { TerminateAndWait(); }

    void RunOnMain(const std::function<void()>& Proc) { Synchronize(Proc); }

protected:
    void Execute() override
    {
        Adapter.FLoading = true;
        std::unique_ptr<TQzXMLNode> xn;
        String loadError;
        // No exception of these two families leaves the thread: it becomes a nil packet with its
        // message. A cancelled load takes the same way, as EQzLoadCancelled is a plat::Exception.
        try {
            xn = Adapter.GetXML(SQL, Params);
        } catch (const plat::Exception& e) {
            xn.reset();
            loadError = e.Message();
        } catch (const std::exception& e) {
            xn.reset();
            loadError = plat::UTF8ToString(e.what());
        }
        // Cleared before the handler is called, so Loading() is already false inside OnReady.
        Adapter.FLoading = false;
        if (OnReady)
            Synchronize([&] { OnReady(Adapter, std::move(xn), UserData, loadError); });
    }

private:
    TQzSQLAdapter& Adapter;
    String SQL;
    std::vector<plat::Variant> Params;
    TQzAdapterReadyEvent OnReady;
    plat::TObject* UserData;
};

// --- the adapter ---------------------------------------------------------------------

TQzSQLAdapter::TQzSQLAdapter()
{
    // The default encoder goes through the virtual EncodeBlob, so an override in a subclass takes
    // effect; assigning BlobEncoder replaces both.
    BlobEncoder = [this](const plat::TField& F) { return EncodeBlob(F); };
}

TQzSQLAdapter::~TQzSQLAdapter()
{
    // Subclasses release their datasets in their own destructors; the
    // thread must be done before any of it goes.
    FThread.reset();
}

void TQzSQLAdapter::ReleaseDataset()
{
    if (FDataset)
        DestroyDataset(FDataset);
    FDataset = nullptr;
}

String TQzSQLAdapter::EncodeBlob(const plat::TField& F)
{
    const std::string bytes = F.AsBytes();
    return BytesToBase64(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Reports the rows added since the last step. With a ProgressDelta of 100 the first call covers
// rows 0 to 99 and the second 100 to 199. DatasetToXML runs it on the main thread through
// RunOnMain, between two rows, so the last row reported is complete.
void TQzSQLAdapter::ReportProgress()
{
    const int n = FRows ? FRows->Count() : 0;
    if (OnProgress && FRows)
        OnProgress(*this, *FRows, FLastStartRow, n - 1, nullptr);
    FLastStartRow = n;
}

std::unique_ptr<TQzXMLNode> TQzSQLAdapter::DatasetToXML(plat::TDataSet& DS, int Limit)
{
    if (ProgressDelta == 0)
        ProgressDelta = 1;
    auto packet = std::make_unique<TQzXMLNode>(u"<DATAPACKET><METADATA/></DATAPACKET>");
    TQzXMLNode* rows = packet->Add(u"ROWDATA");
    TQzXMLNode* fields = packet->NodebyName(u"METADATA")->Add(u"FIELDS");
    FRows = rows;
    // FRows points into a packet that is about to be handed to the caller or, after an exception,
    // freed. The destructor clears the pointer on both ways out.
    struct TForget {
        TQzXMLNode*& R;
        ~TForget() { R = nullptr; }
    } forget { FRows };
    const int count = DS.FieldCount();
    // 256 fields still pass, 257 do not; the check comes before any row is read.
    if (count > 256)
        throw ETooManyFields(u"Too many fields in dataset");
    std::vector<String> names(static_cast<size_t>(count));
    std::vector<TFieldType> types(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        plat::TField& f = DS.Fields(i);
        types[size_t(i)] = f.DataType();
        // The name is settled once and used for the FIELD entry and for the row attributes below,
        // so the two agree in letter case.
        names[size_t(i)] = PreserveAttributeCase ? f.FieldName() : plat::UpperCase(f.FieldName());
        TQzXMLNode* fd = fields->Add(u"FIELD");
        fd->SetAttr(u"name", names[size_t(i)]);
        if (!f.DisplayName().empty())
            fd->SetAttr(u"caption", f.DisplayName());
        fd->SetAttr(u"type", TypeWord(f.DataType()));
    }
    const auto settings = plat::FormatSettings();
    if (!DS.Bof())
        DS.First();
    FLastProgressRow = 0;
    FLastStartRow = 0;
    int j = 0;
    while (!DS.Eof() && (Limit < 1 || j < Limit)) {
        // Tested before each row, so a cancel takes effect at the next one. The exception drops
        // the half-built packet and reaches the handler as its LoadError.
        if (FCancel && FThread)
            throw EQzLoadCancelled(u"Load cancelled");
        if (j - FLastProgressRow >= ProgressDelta) {
            // OnProgress is called only during a threaded load; InternalOnProgress below runs in a
            // direct GetXML as well.
            if (OnProgress && FThread && FLoading)
                FThread->RunOnMain([this] { ReportProgress(); });
            if (InternalOnProgress)
                InternalOnProgress(*rows);
            FLastProgressRow = j;
        }
        TQzXMLNode* r = rows->Add(u"R");
        r->SetAttr(u"ROW", plat::IntToStr(j));
        for (int i = 0; i < count; ++i) {
            plat::TField& f = DS.Fields(i);
            String text;
            if (!f.IsNull()) {
                switch (types[size_t(i)]) {
                case TFieldType::ftSmallint:
                case TFieldType::ftInteger:
                case TFieldType::ftWord:
                case TFieldType::ftAutoInc:
                case TFieldType::ftLargeint:
                case TFieldType::ftLongWord:
                case TFieldType::ftShortint:
                case TFieldType::ftByte: text = plat::IntToStr(f.AsInteger()); break;
                case TFieldType::ftFloat:
                case TFieldType::ftCurrency:
                case TFieldType::ftBCD:
                case TFieldType::ftFMTBcd:
                case TFieldType::ftExtended:
                case TFieldType::ftSingle:
                    text = f.AsString();
                    // A decimal comma becomes a point, so "1,5" is stored as "1.5" whatever the
                    // locale.
                    ReplaceChar(text, u',', u'.');
                    break;
                case TFieldType::ftDate:
                case TFieldType::ftDateTime:
                case TFieldType::ftTimeStamp: {
                    plat::TDateTime v = 0;
                    try {
                        v = f.AsDateTime();
                    } catch (const plat::EConvertError&) {
                        // Text that is no date is kept as it stands.
                        text = f.AsString();
                        break;
                    }
                    // A zero date counts as no value and leaves the text empty, as a null field
                    // does.
                    if (v == 0)
                        break;
                    if (types[size_t(i)] == TFieldType::ftDate)
                        text = DateText(v);
                    else if (v >= 10000)
                        text = DateTimeText(v);
                    else
                        text = plat::FormatDateTime(settings->LongTimeFormat, v, *settings);
                    break;
                }
                case TFieldType::ftBlob: text = BlobEncoder ? BlobEncoder(f) : String(); break;
                default: text = f.AsString(); break;
                }
            }
            // Without AddEmptyValues an empty text leaves no attribute at all, so a reader can't
            // tell a null from an empty string.
            if (!text.empty() || AddEmptyValues)
                r->SetAttr(names[size_t(i)], text);
        }
        DS.Next();
        ++j;
    }
    return packet;
}

std::unique_ptr<TQzXMLNode> TQzSQLAdapter::GetXML(const String& SQL, const std::vector<plat::Variant>& Params)
{
    // The last dataset is the subclass's from here on, to reuse or free,
    // also when opening the new one fails.
    plat::TDataSet* previous = FDataset;
    // Cleared before the call: if CreateDataset throws after freeing the previous dataset, a
    // pointer left here would make ReleaseDataset free it again.
    FDataset = nullptr;
    FDataset = CreateDataset(SQL, Params, previous);
    if (!FDataset || !FDataset->Active())
        return nullptr;
    auto packet = DatasetToXML(*FDataset, RowLimit);
    Commit();
    return packet;
}

// Opens a dataset of its own and passes no previous one, so the dataset kept by GetXML stays as it
// is. It is destroyed on both paths, also when reading the value throws.
String TQzSQLAdapter::Select(const String& SQL, const std::vector<plat::Variant>& Params)
{
    plat::TDataSet* ds = CreateDataset(SQL, Params, nullptr);
    if (!ds)
        return String();
    String result;
    try {
        if (ds->Active() && !ds->Eof() && ds->FieldCount() > 0)
            result = ds->Fields(0).AsString();
    } catch (...) {
        DestroyDataset(ds);
        throw;
    }
    DestroyDataset(ds);
    return result;
}

void TQzSQLAdapter::GetXMLAsync(const String& SQL, const std::vector<plat::Variant>& Params,
    TQzAdapterReadyEvent OnReady, TQzAdapterProgressEvent AOnProgress, plat::TObject* UserData)
{
    // A finished thread of an earlier load goes first.
    FThread.reset();
    OnProgress = std::move(AOnProgress);
    FThread = std::make_unique<TLoadThread>(*this, SQL, Params, std::move(OnReady), UserData);
    // Set before the thread starts, so Loading() is true as soon as this call returns. The cancel
    // flag is cleared only now, with the old thread gone, so an earlier cancel can't stop the new
    // load.
    FLoading = true;
    FCancel = false;
    FThread->Start();
}

void TQzSQLAdapter::WaitForLoad()
{
    if (FThread)
        FThread->WaitFor();
}

// --- the database adapter --------------------------------------------------------------

TQzDatabaseAdapter::TQzDatabaseAdapter(std::shared_ptr<plat::TDatabase> ADatabase)
    : FDatabase(std::move(ADatabase))
{
}

// The order matters: the thread may still be reading the dataset, so it ends first. The dataset is
// then freed while FDatabase still holds the database.
TQzDatabaseAdapter::~TQzDatabaseAdapter()
{
    WaitForLoad();
    ReleaseDataset();
}

plat::TDataSet* TQzDatabaseAdapter::CreateDataset(
    const String& SQL, const std::vector<plat::Variant>& Params, plat::TDataSet* Previous)
{
    // Taking ownership first frees the old dataset on every path, including the empty query and a
    // failing open.
    std::unique_ptr<plat::TDataSet> previous(Previous);
    previous.reset();
    // No query, no dataset: a packet whose "sql" only filters or orders.
    if (plat::Trim(SQL).empty())
        return nullptr;
    std::vector<String> names;
    ExtractSQLParams(SQL, names);
    std::vector<std::pair<String, plat::Variant>> bound;
    // Values go by position, not by name: a query that uses ":id" twice takes two values. Names
    // beyond the last value are not bound, and surplus values are ignored.
    for (size_t i = 0; i < names.size() && i < Params.size(); ++i)
        bound.emplace_back(names[i], Params[i]);
    return FDatabase->OpenQuery(SQL, bound).release();
}

void TQzDatabaseAdapter::DestroyDataset(plat::TDataSet* ADataset)
{
    delete ADataset;
}

void TQzDatabaseAdapter::Commit()
{
    FDatabase->Commit();
}

// --- the directory adapter -----------------------------------------------------------------

std::unique_ptr<TQzXMLNode> TQzDirectoryAdapter::GetXML(const String& SQL, const std::vector<plat::Variant>&)
{
    namespace fs = std::filesystem;
    auto packet = std::make_unique<TQzXMLNode>(
        u"<DATAPACKET><METADATA><FIELDS><FIELD name=\"NAME\" type=\"string\"/><FIELD name=\"SIZE\" type=\"float\"/>"
        u"<FIELD name=\"TIME\" type=\"datetime\"/></FIELDS></METADATA></DATAPACKET>");
    TQzXMLNode* rows = packet->Add(u"ROWDATA");
    // Doubled backslashes shrink to one before all turn into slashes, so both spellings of a path
    // give the same folder.
    String pattern = FastStringReplace(plat::Trim(SQL), u"\\\\", u"\\");
    ReplaceChar(pattern, u'\\', u'/');
    const size_t slash = pattern.rfind(u'/');
    const String folder = slash == String::npos ? String(u".") : pattern.substr(0, slash == 0 ? 1 : slash);
    const String mask = slash == String::npos ? pattern : pattern.substr(slash + 1);
    const String real = ConfineReportPath(folder);
    const std::string maskBytes = plat::StringToUTF8(mask.empty() ? String(u"*") : mask);
    std::error_code ec;
    fs::directory_iterator it(plat::StringToUTF8(real), ec);
    if (ec)
        return packet; // a folder that cannot be read lists nothing
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // An error midway ends the listing with the entries read so far.
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        // Without flags fnmatch respects letter case and lets "*" match a leading dot, so hidden
        // files are listed too.
        if (name == "." || name == ".." || fnmatch(maskBytes.c_str(), name.c_str(), 0) != 0)
            continue;
        struct stat st {};
        // Links are listed as themselves and never followed.
        if (lstat(it->path().c_str(), &st) != 0)
            continue;
        TQzXMLNode* r = rows->Add(u"R");
        const String uname = plat::UTF8ToString(name);
        r->SetAttr(u"NAME", uname);
        r->SetAttr(u"PATH", real + u"/");
        const size_t dot = uname.rfind(u'.');
        // The extension keeps its dot: "a.tar.gz" gives ".gz", while ".profile" has none because
        // its only dot comes first.
        if (dot != String::npos && dot > 0)
            r->SetAttr(u"EXT", uname.substr(dot));
        r->SetDateTime(u"TIME", FromTimeT(st.st_mtime));
        if (S_ISDIR(st.st_mode)) {
            r->SetAttr(u"FILETYPE", u"DIRECTORY");
            // A fixed sort key rather than a number of entries: "0" for files and "1" for folders
            // puts the files first in the sort below.
            r->SetAttr(u"CHILDCOUNT", u"1");
        } else {
            r->SetAttr(u"SIZE", plat::IntToStr(int64_t(st.st_size)));
            r->SetAttr(u"CHILDCOUNT", u"0");
        }
    }
    if (rows->Count() > 0)
        rows->Nodes().SortbyAttr(u"CHILDCOUNT,^NAME", TQzSortCompareType::scCaseInsensitive, true);
    return packet;
}

// --- registry and parameters -------------------------------------------------------------------

void RegisterSQLAdapter(const String& Name, TQzSQLAdapterClass AClass)
{
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    // Registering a name again replaces the class it had.
    r.Classes[plat::LowerCaseASCII(Name)] = std::move(AClass);
}

void UnregisterSQLAdapter(const String& Name)
{
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    r.Classes.erase(plat::LowerCaseASCII(Name));
}

TQzSQLAdapterClass FindSQLAdapterClass(const String& Name)
{
    // Must come before the lock: the startup registers the folder adapter and takes the same
    // mutex, which can't be locked twice by one thread.
    QzSQLEnsureStarted();
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    auto it = r.Classes.find(plat::LowerCaseASCII(Name));
    // Returns a copy of the factory, so the caller creates the adapter after the lock is released.
    return it == r.Classes.end() ? TQzSQLAdapterClass() : it->second;
}

// For "where id=:ID and d>:From" it appends "id" and "from". The colon is no separator, so
// "x::int" is one word starting with "x" and names nothing.
void ExtractSQLParams(StringView SQL, std::vector<String>& List)
{
    auto separates = [](char16_t c) {
        switch (c) {
        case u' ':
        case u',':
        case u'.':
        case u'+':
        case u'-':
        case u'*':
        case u'/':
        case u'<':
        case u'>':
        case u'=':
        case u'?':
        case u'(':
        case u')':
        case u'[':
        case u']':
        case u'\r':
        case u'\n': return true;
        default: return false;
        }
    };
    size_t i = 0;
    while (i < SQL.size()) {
        while (i < SQL.size() && separates(SQL[i]))
            ++i;
        const size_t start = i;
        while (i < SQL.size() && !separates(SQL[i]))
            ++i;
        // Happens only at the end of the text, after trailing separators.
        if (i == start)
            continue;
        const String word = plat::Trim(plat::LowerCase(SQL.substr(start, i - start)));
        if (word.size() > 1 && word[0] == u':') {
            String name = plat::Trim(StringView(word).substr(1));
            if (!name.empty())
                List.push_back(std::move(name));
        }
    }
}

namespace {

void DoStartup()
{
    RegisterSQLAdapter(u"directory", [] { return std::make_unique<TQzDirectoryAdapter>(); });
}

// Empties the whole registry, including classes registered by other units.
void DoShutdown()
{
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    r.Classes.clear();
}

plat::TUnitLifetime& Lifetime()
{
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzSQLStartup()
{
    Lifetime().Startup();
}

void QzSQLShutdown()
{
    Lifetime().Shutdown();
}

void QzSQLEnsureStarted()
{
    // The static is initialised once even when several threads arrive together, and later calls
    // pass straight through.
    static const plat::TUnitStartGuard guard(Lifetime());
}

} // namespace qz
