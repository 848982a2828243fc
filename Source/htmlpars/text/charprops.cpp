/*
 * Sorts one UTF-16 unit into a coarse direction class by testing ranges in turn: ASCII, then
 * Hebrew, then the Arabic table, and last a split at U+2000.
 */
#include "htmlpars/text/charprops.h"

namespace qz {

namespace {

struct TCodeRange {
    char16_t First, Last;
};

// Arabic, its supplements and its presentation forms.
constexpr TCodeRange kArabicRanges[]
    = { { 0x0600, 0x06FF }, { 0x0750, 0x077F }, { 0x08A0, 0x08FF }, { 0xFB50, 0xFDFF }, { 0xFE70, 0xFEFF } };

} // namespace

TQzTextRunBidi GetCharBidiClass(char16_t C)
{
    if (C < 0x7F) {
        if (C >= u'0' && C <= u'9')
            return TQzTextRunBidi::bdWeakLRT;
        if ((C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z'))
            return TQzTextRunBidi::bdLTR;
        return TQzTextRunBidi::bdNeutral;
    }
    if ((C >= 0x0590 && C <= 0x05FF) || (C >= 0xFB1D && C <= 0xFB4F))
        return TQzTextRunBidi::bdRTL;
    for (const TCodeRange& r : kArabicRanges)
        if (C >= r.First && C <= r.Last)
            return TQzTextRunBidi::bdRTL;
    // Must come last, because the Hebrew and Arabic presentation forms also lie above U+2000 and
    // would turn neutral.
    return C > 0x2000 ? TQzTextRunBidi::bdNeutral : TQzTextRunBidi::bdLTR;
}

} // namespace qz
