#pragma once
// The adapter of data the report holds already: a name (a report variable,
// "context", or "current", the row being written) and an optional path
// below it. Registered as "xml" and as "json": JSON reaches a report as
// XML nodes.

#include "qzsql/sqladapter.h"

namespace qz {

class TQzReportDocument;

class TQzXMLAdapter : public TQzSQLAdapter {
public:
    TQzXMLAdapter();
    ~TQzXMLAdapter() override;
    // "name" or "name/path": copies of the nodes the path selects from the
    // source (the source itself without a path) under ROWDATA; nil when the
    // source does not exist. The first parameter, an object, is the current
    // node.
    std::unique_ptr<TQzXMLNode> GetXML(const plat::String& SQL, const std::vector<plat::Variant>& Params) override;
    bool BindsTemplateValues() const override { return false; }

    TQzReportDocument* Report = nullptr;

protected:
    plat::TDataSet* CreateDataset(const plat::String&, const std::vector<plat::Variant>&, plat::TDataSet*) override
    {
        return nullptr;
    }
    void DestroyDataset(plat::TDataSet*) override { }
};

} // namespace qz
