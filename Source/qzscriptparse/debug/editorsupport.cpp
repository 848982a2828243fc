// Editor support: the function and the expression item at a position, the
// completion list and the call hint.

#include "qzscriptparse/parser.h"

namespace qz {

using namespace plat;

// Answers an editor's questions about a position in script text: which function body and
// expression item lie there, what could be typed there, and the declaration of the call around it.
// GetExpressionAt is the base of most lookups: it asks each function body of the unit through
// FindExpression and, for the main unit, then the statement tree. Completion and hint work from
// the expression and item index it hands back. All of it reads the results of an earlier parse.
bool TScriptFunc::FindExpression(int ScriptPos, TScriptExpression*& Ex, int& ItemIndex)
{
    if (IsExternal || !fBody)
        return false;
    return fBody->FindExpression(ScriptPos, Ex, ItemIndex);
}

namespace {

// Positions count within one unit's text, so the same number in another unit is another place;
// functions without a script body have no range to search.
bool OwnFunction(const TScriptFunc* F, const TQzScriptUnit* U)
{
    return !F->IsExternal && !F->MagicFunc && F->Body() && F->ScriptUnit == U;
}

void AddVariable(std::vector<String>& L, const TExVariable& V)
{
    L.push_back(u"var " + V.Name + u": " + V.DataTypeAsString());
}

bool StartsWithFilter(StringView Name, const String& LowerFilter)
{
    return LowerFilter.empty() || LowerName(Name).rfind(LowerFilter, 0) == 0;
}

} // namespace

bool TQzScriptParser::GetFunctionAt(TQzScriptUnit* AScriptUnit, int ScriptPos, TScriptFunc*& Res) const
{
    // Both ends belong to the body: one from 10 to 20 matches 10 and 20. The first match in list
    // order wins.
    for (TScriptFunc* f : ProcList.GetAll())
        if (OwnFunction(f, AScriptUnit) && f->Body()->StartPos <= ScriptPos && ScriptPos <= f->Body()->EndPos) {
            Res = f;
            return true;
        }
    Res = nullptr;
    return false;
}

bool TQzScriptParser::GetExpressionAt(
    TQzScriptUnit* AScriptUnit, int ScriptPos, TScriptExpression*& Ex, int& ItemIndex) const
{
    for (TScriptFunc* f : ProcList.GetAll())
        if (OwnFunction(f, AScriptUnit) && f->FindExpression(ScriptPos, Ex, ItemIndex))
            return true;
    // Tree holds the main unit's statements, so a position in another unit must not be looked up
    // in it.
    return AScriptUnit == MainUnit && Tree && Tree->FindExpression(ScriptPos, Ex, ItemIndex);
}

void TQzScriptParser::GetCompletionAt(
    TQzScriptUnit* AScriptUnit, int ScriptPos, std::vector<String>& L, StringView Filter) const
{
    TScriptExpression* ex = nullptr;
    int index = 0;
    if (GetExpressionAt(AScriptUnit, ScriptPos, ex, index)) {
        // Right after a space the item may carry no class; the item before it is then used, one
        // step back at most.
        const TExItem* it = &ex->Items()[size_t(index)];
        if (index > 0 && it->TokenType == ttSpace && !it->ContextClass)
            it = &ex->Items()[size_t(index - 1)];
        // A class at the position ends the search, so the list holds its declarations alone,
        // without variables or globals.
        if (it->ContextClass) {
            it->ContextClass->GetDeclarations(L, false, Filter);
            return;
        }
        if (it->ScriptClass) {
            it->ScriptClass->GetDeclarations(L, true, Filter);
            return;
        }
    }
    TScriptFunc* f = nullptr;
    if (GetFunctionAt(AScriptUnit, ScriptPos, f))
        for (int i = 0; i < f->LocalVars.Count(); ++i)
            AddVariable(L, *f->LocalVars[i]);
    for (int i = 0; i < Vars.Count(); ++i)
        AddVariable(L, *Vars[i]);
    const String filter = LowerName(Filter);
    std::vector<TScriptFunc*> funcs = ProcList.GetAll();
    // When this parser is itself the global one, the test keeps its routines from being listed
    // twice.
    if (fScriptGlobal && fScriptGlobal != this)
        for (TScriptFunc* g : fScriptGlobal->ProcList.GetAll())
            funcs.push_back(g);
    for (TScriptFunc* g : funcs)
        if (!g->Declaration.empty() && StartsWithFilter(g->Name(), filter))
            L.push_back(g->Declaration);
    std::vector<TScriptClass*> classes = FClassList.GetAll();
    if (fScriptGlobal && fScriptGlobal != this)
        for (TScriptClass* c : fScriptGlobal->FClassList.GetAll())
            classes.push_back(c);
    for (TScriptClass* c : classes)
        if ((filter.empty() || c->Name.rfind(filter, 0) == 0) && c->Name.find(u'>') == String::npos)
            L.push_back(u"class " + c->Declaration);
}

void TQzScriptParser::GetVariableCompletionAt(
    TQzScriptUnit* AUnit, int ScriptPos, std::vector<String>& L, StringView Filter) const
{
    TScriptExpression* ex = nullptr;
    int index = 0;
    if (GetExpressionAt(AUnit, ScriptPos, ex, index))
        if (TScriptClass* c = ex->Items()[size_t(index)].ContextClass)
            c->GetDeclarations(L, false, Filter);
}

String TQzScriptParser::GetFunctionHintAt(TQzScriptUnit* AUnit, int ScriptPos) const
{
    TScriptExpression* ex = nullptr;
    int index = 0;
    if (!GetExpressionAt(AUnit, ScriptPos, ex, index))
        return String();
    const auto& items = ex->Items();
    // Calls without a declaration (the array constructor of a bracketed
    // argument) have nothing to show: the enclosing call's hint follows.
    for (size_t i = size_t(index) + 1; i < items.size(); ++i)
        if (items[i].ItemType == xtFunction && items[i].FuncType == ftFunction && items[i].Func)
            if (const String& d = static_cast<const TScriptFunc*>(items[i].Func)->Declaration; !d.empty())
                return d;
    return String();
}

} // namespace qz
