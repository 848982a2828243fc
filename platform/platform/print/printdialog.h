#pragma once
// The print dialog a printing routine asks before it prints: the queue, the
// range of pages and the number of copies. Execute answers false when the
// user cancels. This headless dialog answers with what its fields hold (a
// test sets them); a window host derives its own that asks the user.

#include <cstdint>
#include <functional>

#include "platform/core/object.h"
#include "platform/text/ustring.h"

namespace plat {

class IPrintService;

enum class TPrintRange { prAllPages, prSelection, prPageNums };

class TPrintDialog : public TObject {
public:
    // Set by the caller before Execute: the pages there are.
    int32_t MinPage = 0, MaxPage = 0;
    // The pages to print (with PrintRange prPageNums), the copies and the
    // queue (empty: the default); the caller's values are the defaults.
    int32_t FromPage = 0, ToPage = 0;
    int32_t Copies = 1;
    TPrintRange PrintRange = TPrintRange::prAllPages;
    String PrinterName;
    // Set by a dialog whose queues are its host's own (a desktop's, with
    // its "Print to File"): where the chosen queue takes jobs, as long as
    // the dialog lives. Null: the process's print service.
    IPrintService* Service = nullptr;

    // Headless: the answer is Cancelled, and the fixed range and copies
    // given below replace the caller's when set.
    bool Cancelled = false;
    int32_t AnswerFromPage = 0, AnswerToPage = 0, AnswerCopies = 0;

    // True to print. The page range answered is kept within MinPage and
    // MaxPage.
    virtual bool Execute();
};

} // namespace plat
