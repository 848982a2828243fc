// qzreport: fills a report template from a SQLite database and writes the
// HTML document; with --pages it also lays the document out on paper and
// tells how many pages it takes.
//
//   qzreport --db shop.sql --set invoice=1001 invoice.html -o invoice-1001.html
//
// --db names a database file, or a text of SQL statements (ending in
// ".sql") that is run into a database in memory. The template may read
// files ("include") and list folders only below its own folder and the
// database's. Report scripts get no system functions unless
// --allow-system is given.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "htmldraw/htmldraw.h"
#include "platform/data/sqlite.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzreports/qzreports.h"
#include "qztables/qztables.h"
#include "qztemplates/fileroots.h"
#include "qzutils/textfiles.h"

using namespace qz;
using plat::String;

namespace {

// --help asks for the usage: it goes to standard output, and is no error.
int Usage(bool Asked = false)
{
    (Asked ? std::cout : std::cerr) << "usage: qzreport [--db FILE|FILE.sql] [--set NAME=VALUE]... [--pages] [--allow-system]\n"
                 "                TEMPLATE.html [-o OUT.html]\n";
    return Asked ? 0 : 2;
}

String Folder(const std::string& Path)
{
    return plat::UTF8ToString(std::filesystem::absolute(Path).parent_path().string());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
        return Usage(true);
    std::string db, templ, out;
    TQzReportParams params;
    bool pages = false, allowSystem = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--db" && i + 1 < argc)
            db = argv[++i];
        else if (a == "--set" && i + 1 < argc) {
            const std::string kv = argv[++i];
            const size_t eq = kv.find('=');
            if (eq == std::string::npos)
                return Usage();
            params.emplace_back(plat::UTF8ToString(kv.substr(0, eq)), plat::UTF8ToString(kv.substr(eq + 1)));
        } else if (a == "-o" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--pages")
            pages = true;
        else if (a == "--allow-system")
            allowSystem = true;
        else if (!a.empty() && a[0] != '-' && templ.empty())
            templ = a;
        else
            return Usage();
    }
    if (templ.empty())
        return Usage();
    try {
        std::vector<String> roots { Folder(templ) };
        std::unique_ptr<TQzDatabaseAdapter> adapter;
        if (!db.empty()) {
            std::shared_ptr<plat::TSQLiteDatabase> database;
            if (db.size() > 4 && db.compare(db.size() - 4, 4, ".sql") == 0) {
                database = std::make_shared<plat::TSQLiteDatabase>(u":memory:", plat::TSQLiteDatabase::TOpenMode::Create);
                database->ExecSQL(plat::UTF8ToString(FileToRawString(plat::UTF8ToString(db))));
            } else
                database = std::make_shared<plat::TSQLiteDatabase>(plat::UTF8ToString(db));
            adapter = std::make_unique<TQzDatabaseAdapter>(database);
            roots.push_back(Folder(db));
        }
        SetReportFileRoots(roots);
        auto report = TQzReportDocument::CreatefromFile(plat::UTF8ToString(templ));
        report->Name = plat::UTF8ToString(std::filesystem::path(templ).stem().string());
        report->SQLAdapter = adapter.get();
        report->ScriptTrust.AllowSystemFunctions = allowSystem;
        report->ApplyParameters(params);
        // Text is measured (chart legends, and the pages below) with the
        // font service's faces: no display.
        QzMeasureCanvasClass = TQzCanvasClassType::Of<TQzMeasureCanvas>();
        const String html = report->Render();
        if (out.empty())
            std::cout << plat::StringToUTF8(html);
        else
            SaveRawStringToFile(plat::StringToUTF8(html), plat::UTF8ToString(out));
        if (pages) {
            // Tables break across pages once the tables unit has started.
            QzTablesEnsureStarted();
            TQzDocument doc(TQzMetaCanvas::Class(), true);
            doc.Parse(html);
            int count = 0;
            doc.BeginPaging(0, 0, false);
            for (bool more = true; more; ++count)
                more = doc.NextPage();
            doc.EndPaging();
            std::cerr << count << (count == 1 ? " page\n" : " pages\n");
        }
    } catch (const plat::Exception& e) {
        std::cerr << "qzreport: " << plat::StringToUTF8(e.Message()) << "\n";
        return 1;
    }
    return 0;
}
