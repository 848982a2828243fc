// The document's form values: reading the fields into name=value lines,
// writing lines back into the fields, and the validity of the form.

#include "htmldraw/document/formvalues.h"

#include <vector>

#include "htmldraw/document/document.h"
#include "htmldraw/forms/baseinput.h"

namespace qz {

namespace {

TBaseInputElement* AsField(TElement* E)
{
    return dynamic_cast<TBaseInputElement*>(E);
}

} // namespace

// The name ends at the first "=", so "a=b=c" gives the name "a" and the value "b=c". A line
// without "=", or starting with it, is stored but reaches no field. The walk goes on after a
// match, since several fields may share a name.
void TFormValuesList::Put(int index, const plat::String& s)
{
    plat::TStringList::Put(index, s);
    const size_t eq = s.find(u'=');
    if (Filling || eq == plat::String::npos || eq == 0)
        return;
    const plat::StringView name = plat::StringView(s).substr(0, eq);
    const plat::String value = s.substr(eq + 1);
    for (TElement* e = Document; e; e = e->NextElement())
        if (TBaseInputElement* f = AsField(e); f && plat::SameTextASCII(f->Name(), name))
            f->SetValue(value);
}

void TFormValuesList::SetValueOf(plat::StringView Name, const plat::String& Value)
{
    plat::String line = plat::String(Name) + u"=" + Value;
    const int i = IndexOfName(Name);
    if (i < 0)
        Add(line);
    else
        Put(i, line);
}

// Each call rebuilds the one list, so a reference kept from an earlier call sees the new lines.
// Filling stays set during the walk: otherwise a second field of the same name would, through Put,
// overwrite the first field's value while it is only being read.
TFormValuesList& TQzDocument::FormValues()
{
    if (!FormValuesList)
        FormValuesList = std::make_unique<TFormValuesList>(this);
    TFormValuesList& list = *FormValuesList;
    list.Filling = true;
    list.Clear();
    for (TElement* e = NextElement(); e; e = e->NextElement())
        if (TBaseInputElement* f = AsField(e); f && !f->Name().empty())
            list.SetValueOf(f->Name(), f->Value());
    list.Filling = false;
    return list;
}

void TQzDocument::SetFormValues(const plat::TStringList& Value)
{
    // Copied first: Value may be the list itself, which the refresh clears.
    std::vector<plat::String> lines;
    for (int i = 0; i < Value.Count(); ++i)
        lines.push_back(Value[i]);
    // The refresh gives each named field a line and leaves Filling off, so the writes below find
    // that line and reach the fields through Put.
    TFormValuesList& list = FormValues();
    for (const plat::String& line : lines)
        if (const size_t eq = line.find(u'='); eq != plat::String::npos && eq > 0)
            list.SetValueOf(plat::StringView(line).substr(0, eq), line.substr(eq + 1));
}

// The first field marked pcInvalid decides; a document without fields is valid.
bool TQzDocument::FormValid()
{
    for (TElement* e = this; e; e = e->NextElement())
        if (TBaseInputElement* f = AsField(e); f && f->CurrentPC().Contains(pcInvalid))
            return false;
    return true;
}

} // namespace qz
