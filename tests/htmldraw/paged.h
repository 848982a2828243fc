#pragma once
// A stand-in for the page loop in tests of paged layout.

#include <functional>
#include <string>
#include <vector>

#include "docs.h"

namespace qz::test {

using Pages = std::vector<std::string>;

// A document laid out page after page the way paging and painting drive
// it: each page starts with everything marked completely drawn on an empty
// page and is laid out once; then the page's paint tells each printed flow
// where the next page resumes.
class TPagedDocument {
public:
    TPagedDocument(plat::StringView Html, plat::StringView Css, float PageHeight, float Width = 400)
        : Doc(LaidOut(Html, Css, Width))
    {
        Doc->Paged = true;
        Doc->PageHeightPixels = PageHeight;
        Doc->BeforeCalcLayout();
    }

    // Lays out the next page; the words it prints.
    std::string NextPage()
    {
        TQzDocument& d = *Doc;
        d.SetFlag(efCompletelyDrawn, true, false, true, nullptr);
        d.PageOverflow = false;
        d.PageHasContent = false;
        ++d.Page;
        if (TQzLineBlock* b = d.FirstRun()) {
            b->Left = 0;
            b->Top = 0;
        }
        d.CalcLayout();
        std::string words;
        Print(d, words);
        return words;
    }

    // Every page until the document is completely drawn (at most 20).
    Pages AllPages()
    {
        Pages pages;
        do
            pages.push_back(NextPage());
        while (!Doc->Flags.Contains(efCompletelyDrawn) && pages.size() < 20);
        return pages;
    }

    std::unique_ptr<TQzDocument> Doc;
    // Boxes that paint their page themselves (tables): given the box, it
    // adds the words it prints and returns True; nil or False: the walk
    // below.
    std::function<bool(TElement& Box, std::string& Words)> PrintBox;

    // The paint's walk over the blocks of the page: the words of text runs,
    // the flows of the boxes it meets (running boxes and footnotes are
    // painted apart), and where each flow resumes.
    void Print(TElement& E, std::string& Words)
    {
        if (&E != Doc.get() && PrintBox && PrintBox(E, Words))
            return;
        TFlow* f = E.SelfFlow.get();
        if (!f || f->FirstBlocktoPrint == f->LastBlocktoPrint)
            return;
        bool unfinished = false;
        for (TQzLineBlock* b = f->FirstBlocktoPrint; b && b != f->LastBlocktoPrint; b = b->NextBlock()) {
            if (b->IsText() && !b->Has(TQzTextRunFlag::trfBlank) && !b->Has(TQzTextRunFlag::trfHidden))
                Words += (Words.empty() ? "" : " ") + U8(b->Text());
            else if (!b->IsText() && b->E != &E && b->E->SelfFlow && b->E->Style()->Position() != epRunning)
                Print(*b->E, Words);
            if (!unfinished && !b->Has(TQzTextRunFlag::trfInlineEnd) && b->E->Flags.Contains(efCompletelyDrawn))
                f->FirstNonPrintedBlock = b->NextBlock();
            else if (!b->E->Flags.Contains(efCompletelyDrawn) && b->E->SelfFlow)
                unfinished = true;
            if (b == f->LastBlock)
                break;
        }
        if (!unfinished)
            f->FirstNonPrintedBlock = f->LastBlocktoPrint;
    }
};

} // namespace qz::test
