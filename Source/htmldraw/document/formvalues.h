#pragma once
// The form values of a document: name=value lines of its form fields, bound
// to the document so that writing a line writes the value into every field
// of that name.

#include "platform/core/lists.h"

namespace qz {

class TQzDocument;

class TFormValuesList : public plat::TStringList {
public:
    explicit TFormValuesList(TQzDocument* ADocument)
        : Document(ADocument)
    {
    }

    // The line is stored; unless the list is being filled from the fields,
    // its value goes into the Value of every field whose name matches the
    // line's name (ASCII letter case ignored).
    void Put(int index, const plat::String& s) override;
    // Values[Name] := Value: the line of that name is written (through Put),
    // a name the list lacks is only added. An empty value is kept as a line
    // and written through as well, so that a field can be emptied.
    void SetValueOf(plat::StringView Name, const plat::String& Value);

    TQzDocument* const Document;
    // Set while the document fills the list: nothing is written through.
    bool Filling = false;
};

} // namespace qz
