#pragma once
// Data adapters: they turn a source text (a query, a folder pattern, a
// path) and parameter values into a data packet, the XML form of all
// report data:
//
//   <DATAPACKET><METADATA><FIELDS><FIELD name="ID" type="integer"/>…</FIELDS>
//   </METADATA><ROWDATA><R ROW="0" ID="1" …/>…</ROWDATA></DATAPACKET>
//
// TQzSQLAdapter converts a dataset (platform/data/dataset.h) that a
// subclass opens; it can load on a worker thread and report progress to
// the main thread. Adapters are registered by type name.

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/variant.h"
#include "platform/data/dataset.h"
#include "platform/text/ustring.h"
#include "qzxml/xmlnode.h"

namespace qz {

class TQzSQLAdapter;

// A load stopped by CancelLoad.
class EQzLoadCancelled : public plat::Exception {
public:
    using Exception::Exception;
};

// More than 256 fields in a dataset.
class ETooManyFields : public plat::Exception {
public:
    using Exception::Exception;
};

// Nil XML and the failure's message when the load failed. The handler owns
// the packet.
using TQzAdapterReadyEvent = std::function<void(TQzSQLAdapter& Sender, std::unique_ptr<TQzXMLNode> XML,
    plat::TObject* UserData, const plat::String& LoadError)>;
// The rows StartRow..EndRow of the packet being built were added; they may
// be read, not kept or changed.
using TQzAdapterProgressEvent = std::function<void(
    TQzSQLAdapter& Sender, TQzXMLNode& XML, int StartRow, int EndRow, plat::TObject* UserData)>;
using TBlobEncodeFunction = std::function<plat::String(const plat::TField& F)>;

class TQzSQLAdapter : public plat::TObject {
public:
    TQzSQLAdapter();
    ~TQzSQLAdapter() override;

    // The packet of the query, a new tree, or nil when no dataset could be
    // opened. ETooManyFields "Too many fields in dataset" above 256 fields.
    virtual std::unique_ptr<TQzXMLNode> GetXML(const plat::String& SQL, const std::vector<plat::Variant>& Params);
    // The first column of the first row as text; empty without one.
    virtual plat::String Select(const plat::String& SQL, const std::vector<plat::Variant>& Params);
    // Loads on a thread of its own; OnReady (and OnProgress) run on the
    // main thread, through its queue. The adapter must not be used by
    // anyone else while Loading, nor freed before OnReady ran.
    void GetXMLAsync(const plat::String& SQL, const std::vector<plat::Variant>& Params, TQzAdapterReadyEvent OnReady,
        TQzAdapterProgressEvent OnProgress, plat::TObject* UserData);
    // Asks a running load to stop: its OnReady gets a nil packet and the
    // LoadError "Load cancelled". A load that finished first is not undone.
    void CancelLoad() { FCancel = true; }
    // Waits for a running load (pumping the main thread's queue when called
    // there, so its OnReady runs).
    void WaitForLoad();

    // Base64 of the field's bytes.
    virtual plat::String EncodeBlob(const plat::TField& F);
    // After every successful GetXML.
    virtual void Commit() { }
    // Whether the values a template puts into this adapter's source text
    // must become bound parameters: True for query languages, False for
    // adapters whose source is a path or a pattern.
    virtual bool BindsTemplateValues() const { return true; }

    TBlobEncodeFunction BlobEncoder;
    TQzAdapterProgressEvent OnProgress;
    bool Loading() const { return FLoading.load(); }
    bool AddEmptyValues = false;
    // False: column names are upper case (and readers upper-case the field
    // names they look up).
    bool PreserveAttributeCase = false;
    // Rows between progress reports (0 counts as 1).
    int ProgressDelta = 0;
    // For subclasses: the report's context and the master row of the packet
    // being loaded (the core sets neither).
    TQzXMLNode* ReportContext = nullptr;
    TQzXMLNode* MasterData = nullptr;
    // Most rows to convert; 0 or less converts all.
    int RowLimit = 0;
    // Run on the loading thread at each progress step, with the ROWDATA node.
    std::function<void(TQzXMLNode& Rows)> InternalOnProgress;

protected:
    // What a subclass supplies: a dataset of the query with the parameter
    // values in order (it may reuse Previous, the last one it gave), nil
    // when none could be opened; Previous is the subclass's to free from
    // the call on, whatever happens. And the freeing of one it gave.
    virtual plat::TDataSet* CreateDataset(
        const plat::String& SQL, const std::vector<plat::Variant>& Params, plat::TDataSet* Previous)
        = 0;
    virtual void DestroyDataset(plat::TDataSet* ADataset) = 0;

    std::unique_ptr<TQzXMLNode> DatasetToXML(plat::TDataSet& DS, int Limit);
    // A subclass's destructor waits for a running load (WaitForLoad) and
    // gives back the last dataset through this, while its DestroyDataset
    // is still its own.
    void ReleaseDataset();

private:
    class TLoadThread;
    void ReportProgress();

    std::atomic<bool> FLoading { false };
    std::atomic<bool> FCancel { false };
    plat::TDataSet* FDataset = nullptr;
    int FLastProgressRow = 0;
    int FLastStartRow = 0;
    TQzXMLNode* FRows = nullptr;
    std::unique_ptr<TLoadThread> FThread;
};

// An adapter over a database of the dataset layer: the query's ":name"
// parameters are bound by the driver, taking the values in the order
// ExtractSQLParams lists the names.
class TQzDatabaseAdapter : public TQzSQLAdapter {
public:
    explicit TQzDatabaseAdapter(std::shared_ptr<plat::TDatabase> ADatabase);
    ~TQzDatabaseAdapter() override;
    void Commit() override;
    plat::TDatabase& Database() const { return *FDatabase; }

protected:
    plat::TDataSet* CreateDataset(
        const plat::String& SQL, const std::vector<plat::Variant>& Params, plat::TDataSet* Previous) override;
    void DestroyDataset(plat::TDataSet* ADataset) override;

private:
    std::shared_ptr<plat::TDatabase> FDatabase;
};

// The entries of a folder: NAME, PATH, EXT, TIME, SIZE or FILETYPE
// "DIRECTORY", CHILDCOUNT; files first, each group by name descending. The
// source is a folder and a wildcard pattern ("data/*.csv"), confined to the
// report folders (qztemplates/fileroots.h).
class TQzDirectoryAdapter : public TQzSQLAdapter {
public:
    std::unique_ptr<TQzXMLNode> GetXML(const plat::String& SQL, const std::vector<plat::Variant>& Params) override;
    bool BindsTemplateValues() const override { return false; }

protected:
    plat::TDataSet* CreateDataset(const plat::String&, const std::vector<plat::Variant>&, plat::TDataSet*) override
    {
        return nullptr;
    }
    void DestroyDataset(plat::TDataSet*) override { }
};

// The registry of adapter classes by type name (letter case ignored).
using TQzSQLAdapterClass = std::function<std::unique_ptr<TQzSQLAdapter>()>;
void RegisterSQLAdapter(const plat::String& Name, TQzSQLAdapterClass AClass);
// Empty when nothing is registered under the name.
TQzSQLAdapterClass FindSQLAdapterClass(const plat::String& Name);
// Removes the class registered under the name (letter case ignored).
void UnregisterSQLAdapter(const plat::String& Name);

// Appends the parameter names of a query text, lower-cased, in order of
// appearance, repeats included: words are cut at blanks , . + - * / < > =
// ? ( ) [ ] CR LF, and a word starting with ":" names a parameter.
void ExtractSQLParams(plat::StringView SQL, std::vector<plat::String>& List);

void QzSQLStartup();
void QzSQLShutdown();
void QzSQLEnsureStarted();

} // namespace qz
