// Position functions of expressions for editors: string literal chains.

#include <algorithm>

#include "qzscriptparse/expression.h"

namespace qz {

namespace {

// Maps between positions in the script and offsets in the joined text of string literals, working
// on an expression's postfix items. GetStringAt goes from a script position to the text of the
// chain around it, and StringPostoScriptPos takes offsets in such a text back to the script. Both
// take text from xtString items only and leave the expression unchanged.
bool IsText(const TExItem& It)
{
    return It.ItemType == xtString;
}

bool IsTextOrPlus(const TExItem& It)
{
    return IsText(It) || (It.ItemType == xtOperation && It.Operation == eoPlus);
}

const String& TextOf(const TExItem& It)
{
    static const String empty;
    return It.StringValue ? *It.StringValue : empty;
}

// The offset in the script of the n-th character of a literal's text,
// where each apostrophe is written doubled.
int ScriptOffset(const String& Text, int N)
{
    // Starts at 1 for the opening apostrophe. For the text a'b and N = 3, the a adds 1 and the
    // apostrophe 2, giving 4, where b stands in 'a''b'.
    int r = 1;
    for (int i = 0; i < N - 1 && i < int(Text.size()); ++i)
        r += Text[size_t(i)] == u'\'' ? 2 : 1;
    return r;
}

} // namespace

String TScriptExpression::GetStringAt(int& AScriptPos) const
{
    const int n = int(FItems.size());
    int at = -1;
    for (int i = 0; i < n && at < 0; ++i)
        if (FItems[size_t(i)].ScriptPos.X <= AScriptPos && AScriptPos <= FItems[size_t(i)].ScriptPos.Y)
            at = i;
    if (at < 0)
        return String();
    // Postfix puts an operator after its operands ('a' + 'b' is a, b, +), so the chain is followed
    // to the right first, then back to its start.
    int last = at;
    while (last + 1 < n && (IsText(FItems[size_t(last + 1)]) || FItems[size_t(last + 1)].ItemType == xtOperation))
        ++last;
    int first = last;
    while (first > 0 && IsTextOrPlus(FItems[size_t(first - 1)]))
        --first;
    while (last + 1 < n && IsTextOrPlus(FItems[size_t(last + 1)]))
        ++last;
    if (FItems[size_t(first)].ItemType == xtOperation)
        ++first;
    if (last >= first && FItems[size_t(last)].ItemType == xtOperation)
        --last;
    String r;
    // Stays 0 when the position lies on an item that is not a literal, such as a plus.
    int newPos = 0;
    for (int i = first; i <= last; ++i) {
        const TExItem& it = FItems[size_t(i)];
        if (!IsText(it))
            continue;
        if (it.ScriptPos.X <= AScriptPos && AScriptPos <= it.ScriptPos.Y)
            newPos = int(r.size()) + (AScriptPos - it.ScriptPos.X);
        r += TextOf(it);
    }
    AScriptPos = newPos;
    return r;
}

TScriptPosPair TScriptExpression::StringPostoScriptPos(TScriptPosPair P, int FirstItemIndex) const
{
    TScriptPosPair r;
    bool foundX = false;
    int sum = 0;
    for (size_t i = size_t(std::max(FirstItemIndex, 0)); i < FItems.size(); ++i) {
        const TExItem& it = FItems[i];
        if (!IsText(it))
            continue;
        const String& t = TextOf(it);
        const int len = int(t.size());
        if (sum < P.X && P.X <= sum + len) {
            r.X = it.ScriptPos.X + ScriptOffset(t, P.X - sum);
            foundX = true;
        }
        if (sum < P.Y && P.Y <= sum + len)
            r.Y = it.ScriptPos.X + ScriptOffset(t, P.Y - sum);
        sum += len - int(std::count(t.begin(), t.end(), u'\''));
    }
    // A start that falls in no literal, 0 included, gives the whole range of the first item.
    if (!foundX && FirstItemIndex >= 0 && size_t(FirstItemIndex) < FItems.size())
        return FItems[size_t(FirstItemIndex)].ScriptPos;
    return r;
}

} // namespace qz
