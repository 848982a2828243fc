#include "htmlcss/selector/cssmatchnode.h"

#include <atomic>
#include <typeinfo>

#include "qzdictionary/stringhash.h"

namespace qz {

TCSSClassRec CSSClassRec(plat::StringView Name)
{
    // Trimmed and lower-cased in the one string kept: selectors and class
    // attributes make one of these per class name.
    size_t first = 0, end = Name.size();
    while (first < end && Name[first] <= u' ')
        ++first;
    while (end > first && Name[end - 1] <= u' ')
        --end;
    TCSSClassRec rec;
    rec.s.assign(Name.data() + first, end - first);
    for (char16_t& c : rec.s)
        c = plat::LowerCharASCII(c);
    rec.hash = RSHash(rec.s);
    return rec;
}

const TCSSMatchNode* AsCSSMatchNode(const TQzNode* Node)
{
    if (!Node)
        return nullptr;
    // The last class found to be a match node and the last found not to
    // be: a tree mostly holds one or two classes, and the dynamic cast costs
    // a walk over the class's bases with a name comparison at each. A slot
    // only ever holds a class with its own answer, so threads that race on
    // it still read a right one.
    static std::atomic<const std::type_info*> lastYes { nullptr }, lastNo { nullptr };
    const std::type_info* type = &typeid(*Node);
    if (type == lastYes.load(std::memory_order_relaxed))
        return static_cast<const TCSSMatchNode*>(Node);
    if (type == lastNo.load(std::memory_order_relaxed))
        return nullptr;
    const TCSSMatchNode* m = dynamic_cast<const TCSSMatchNode*>(Node);
    (m ? lastYes : lastNo).store(type, std::memory_order_relaxed);
    return m;
}

} // namespace qz
