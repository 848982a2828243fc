#pragma once
// Helpers of the standard library's registration groups.

#include "htmlpars/tree/nodelist.h"
#include "platform/typeinfo/rttiregister.h"
#include "qzscriptparse/parser.h"

namespace qz {

// The C++ classes behind library classes that have no class of their own
// elsewhere.
class ECustomException : public TScriptException {
public:
    using TScriptException::TScriptException;
};

// A node list as a script object: the result of jquery, which holds the
// nodes without owning them.
class TQzScriptNodeList : public plat::TObject {
public:
    TQzScriptNodeList()
        : List(false, false)
    {
    }
    TQzNodeList List;
};

// Registers the C++ class in the class registry once (a unit may have
// done it already) and returns its description.
template <class C, class P = plat::TObject, class F>
const plat::TClassInfo* DescribeClass(plat::StringView Name, F&& Members)
{
    if (const plat::TClassInfo* c = plat::ClassInfo<C>())
        return c;
    auto r = plat::RegisterClass<C, P>(String(Name));
    Members(r);
    return &r.Info();
}

// A script class for the description with the constructor heading (none
// when empty) and, optionally, an enumerator for for-in loops.
TScriptClass* RegisterLibraryClass(TQzScriptGlobal& G, const plat::TClassInfo* Info, StringView Constructor,
    CQzScriptEnumerator Enumerator = nullptr, TQzTrustGroup Group = tgNone);

// The jquery built-in.
void JQueryBuiltin(TQzScriptParser& Sender, TScriptStack& S, int StackTop, int ParamCount, Variant& Res);

} // namespace qz
