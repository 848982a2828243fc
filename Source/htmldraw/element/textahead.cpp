// Preparing a whole document's texts before its first layout, with the
// splitting and measuring spread over threads.
//
// A long page spends a good part of its first layout cutting its texts into
// runs and shaping each new word. Both are a function of the text, its
// font and the measuring scale alone, so the texts can be done side by side
// and the layout then finds every text prepared and measured, with the
// widths it would have found itself.
//
// Everything that reads the style or the font collection (the font choice,
// text-transform) stays on the calling thread, before any helper starts:
// the collection sets a font's decoration style on every request, and the
// style's look-ups keep answers. A font's first text is also done there,
// so that whatever a font makes on its first measuring is made before
// helpers share it. The helpers only split runs and measure them, writing
// into their own texts.

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "htmldraw/document/document.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/hosted/detailselement.h"

namespace qz {

namespace {

// The texts the box pass of a first layout prepares, in tree order: what
// is below a box that is not shown or below a replaced element (whose
// children are no boxes) is left out, as the box pass leaves it, and so is
// what a closed "details" hides when its boxes are made.
template <class TVisit>
void VisitBoxTexts(TElement& Root, TVisit&& Visit)
{
    struct TFrame {
        TElement* E;
        int Next;
        bool Closed; // a closed "details": only its summary shows
    };
    std::vector<TFrame> open { { &Root, 0, false } };
    while (!open.empty()) {
        TFrame& f = open.back();
        if (f.Next >= f.E->Count()) {
            open.pop_back();
            continue;
        }
        TElement* c = ElementCast(f.E->GetNode(f.Next++));
        if (!c || c->Flags.Contains(efDestroying))
            continue;
        if (c->IsText()) {
            if (typeid(*c) == typeid(TTextElement))
                Visit(static_cast<TTextElement&>(*c));
            continue;
        }
        TBaseElementStyle* s = c->BaseStyle();
        if (!s || s->Display() == dsNone || c->IsReplacedElement()
            || (f.Closed && !plat::SameTextASCII(c->Tag(), u"summary")))
            continue;
        const auto* details = dynamic_cast<const TDetailsElement*>(c);
        open.push_back({ c, 0, details && !details->Open() });
    }
}

} // namespace

void TTextElement::PrepareAhead(TQzDocument& Doc)
{
    // Every text is met: so is every style.
    Doc.StyleWhatWaits();
    if (!Doc.FontCollection || !Doc.CanvasClass())
        return;
    // Texts of a few screens gain less than threads cost to start.
    constexpr size_t kMinQueued = 512;
    constexpr size_t kChunk = 64;
    constexpr unsigned kMaxHelpers = 3;

    std::vector<TTextElement*> queued;
    std::unordered_set<const TQzFont*> seen;
    // The texts of one element share its style, and nothing restyles during
    // the walk: a text without a font yet takes the one its style's first
    // such text chose, as choosing it again would.
    struct TChoice {
        TQzFontRef Font;
        bool Relative;
    };
    std::unordered_map<const TBaseElementStyle*, TChoice> chosen;
    const auto chooseFont = [&](TTextElement& T) {
        const TBaseElementStyle* style = T.FStyle.get();
        const bool fresh = style && !T.Font && !T.Runs;
        if (fresh)
            if (const auto it = chosen.find(style); it != chosen.end()) {
                T.TextFlags.Exclude(tfFontChanged);
                T.Font = it->second.Font;
                if (it->second.Relative)
                    T.TextFlags.Include(tfRelativeFont);
                else
                    T.TextFlags.Exclude(tfRelativeFont);
                return;
            }
        T.ApplyFont(1, false);
        if (fresh && T.Font)
            chosen.emplace(style, TChoice { T.Font, T.TextFlags.Contains(tfRelativeFont) });
    };
    VisitBoxTexts(Doc, [&](TTextElement& T) {
        // Texts with a template take their content from the host while
        // laid out, and prepared ones are current: the layout sees to both.
        if (T.Document != &Doc || T.TextFlags.Contains(tfTextPrepared) || T.Content().empty()
            || !T.Template().empty())
            return;
        try {
            // What PrepareText does before the runs, then the font the box
            // pass would choose: with no runs yet, choosing measures nothing.
            T.Text = T.Content();
            T.ApplyTextTransform();
            chooseFont(T);
        } catch (...) {
            // Left to the layout, which meets the same failure where it
            // always has.
            T.TextFlags.Include(tfFontChanged);
            return;
        }
        T.TextFlags.Include(tfTextPrepared);
        if (!T.Font || !seen.insert(T.Font.Get()).second) {
            queued.push_back(&T);
            return;
        }
        try {
            T.PrepareTextRuns();
            T.MeasureRuns();
        } catch (...) {
            T.TextFlags.Exclude(tfTextPrepared);
        }
    });

    std::mutex failedLock;
    std::vector<TTextElement*> failed;
    std::atomic<size_t> next { 0 };
    const auto work = [&] {
        for (;;) {
            const size_t from = next.fetch_add(kChunk, std::memory_order_relaxed);
            if (from >= queued.size())
                return;
            for (size_t i = from; i < std::min(queued.size(), from + kChunk); ++i) {
                TTextElement& t = *queued[i];
                try {
                    t.PrepareTextRuns();
                    if (t.Font)
                        t.MeasureRuns();
                } catch (...) {
                    std::lock_guard<std::mutex> g(failedLock);
                    failed.push_back(&t);
                }
            }
        }
    };
    std::vector<std::thread> helpers;
    if (queued.size() >= kMinQueued) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const size_t wanted = std::min<size_t>({ kMaxHelpers, cores - 1, queued.size() / kMinQueued * 2 });
        for (size_t i = 0; i < wanted; ++i)
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                break; // no more threads to be had: the rest is done here
            }
    }
    work();
    for (std::thread& h : helpers)
        h.join();
    // The layout prepares these again and meets their failure itself.
    for (TTextElement* t : failed)
        t->TextFlags.Exclude(tfTextPrepared);
}

} // namespace qz
