#pragma once
// Test helpers: declarations completed as the parser completes them, and a
// compact description of a declaration list ("margin-top:1px; color:red").

#include <memory>
#include <string>

#include "htmlcss/sheet/csssection.h"
#include "tokens.h"

namespace qz::test {

// A declaration of `name` with the value tokens of `value`; "!important"
// at the end of the value marks it important.
inline TCSSValue Declaration(plat::StringView name, plat::StringView value)
{
    TCSSValue v;
    v.SetNameText(plat::String(name));
    plat::String text(value);
    const size_t bang = text.rfind(u"!important");
    if (bang != plat::String::npos) {
        v.Important = true;
        text.resize(bang);
    }
    v.Tokens = ValueTokens(text);
    return v;
}

// A rule of the declarations "name: value; ..." (no ";" inside values),
// each completed and kept when it compiles, then compiled.
inline std::unique_ptr<TCSSSection> Rule(plat::StringView text)
{
    auto section = std::make_unique<TCSSSection>(true);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u';', start);
        if (end == plat::StringView::npos)
            end = text.size();
        const plat::StringView piece = text.substr(start, end - start);
        const size_t colon = piece.find(u':');
        if (colon != plat::StringView::npos) {
            TCSSValue v = Declaration(plat::Trim(piece.substr(0, colon)), piece.substr(colon + 1));
            v.Section = section.get();
            if (CompileDeclaration(v, section.get()))
                section->Values.push_back(std::move(v));
        }
        start = end + 1;
    }
    section->Compile();
    return section;
}

// "name:text text; name:text" with the value token texts.
inline std::string Describe(const TCSSValues& values)
{
    std::string s;
    for (const TCSSValue& v : values) {
        if (!s.empty())
            s += "; ";
        s += plat::StringToUTF8(v.NameText()) + ":";
        for (size_t i = 0; i < v.Tokens.size(); ++i)
            s += (i ? " " : "") + plat::StringToUTF8(v.Tokens[i].Name);
    }
    return s;
}

} // namespace qz::test
