// A report template from outside, rendered against the sample shop's
// database (made afresh in memory for each input, as its SQL text makes
// it): template expressions, report parameters and objects, data packets
// inline or from queries, master and detail packets, totals, charts and
// codes. A template renders or raises the system's own error; nothing
// else may escape, crash, hang or read freed memory.
//
// Left out: inputs with a script (a report script may loop for ever; the
// script language has its own target) and recursive queries (the same in
// SQL).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/data/sqlite.h"
#include "qzcanvasdx/dxunit.h"
#include "qzreports/qzreports.h"
#include "qzutils/textfiles.h"

namespace {

bool Contains(const std::string& Text, const char* Word)
{
    std::string lower(Text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower.find(Word) != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const plat::String shop = [] {
        qz::QzCanvasDXEnsureStarted();
        qz::QzReportsEnsureStarted();
        return plat::UTF8ToString(qz::FileToRawString(plat::UTF8ToString(QZ_FUZZ_SHOP_SQL)));
    }();
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    if (Contains(text, "script") || Contains(text, "recursive"))
        return 0;
    auto db = std::make_shared<plat::TSQLiteDatabase>(u":memory:", plat::TSQLiteDatabase::TOpenMode::Create);
    db->ExecSQL(shop);
    qz::TQzDatabaseAdapter adapter(db);
    auto report = qz::TQzReportDocument::CreatefromString(plat::UTF8ToString(text));
    report->SQLAdapter = &adapter;
    report->RowLimit = 1000;
    try {
        report->ApplyParameters({ { u"invoice", u"1001" }, { u"who", u"1" } });
        (void)report->Render();
    } catch (const plat::Exception&) {
    }
    return 0;
}
