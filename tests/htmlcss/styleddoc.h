#pragma once
// Test helpers: a parsed document of styled elements and the cascade the way
// the document model drives it (default sheet, author sheet, own sheet).

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "htmlcss/sheet/cssdefaultsheet.h"
#include "htmlcss/node/styledhtmlnode.h"

namespace qz::test {

class TTestStyled : public TStyledHTMLNode {
public:
    TQzNodeClass ClassType() const override { return NodeClassOf<TTestStyled>(); }
    TElementStyleClass GetStyleClass() override { return ElementStyleClass<TBaseElementStyle>(); }
    bool IsText() override { return Tag().empty(); }
};

inline std::string U8(plat::StringView s)
{
    return plat::StringToUTF8(s);
}

// A parsed document with its author sheet; Compute runs the cascade the way
// the document model drives it: default sheet, author sheet, own sheet.
class Doc {
public:
    explicit Doc(plat::StringView Html, plat::StringView Css = u"")
    {
        Root.Parse(plat::String(Html));
        if (!Css.empty())
            Sheet.Parse(plat::String(Css));
    }

    TTestStyled& E(std::string_view Id)
    {
        TQzNode* n = Root.FindNodebyAttr(u"", u"id", plat::U(Id));
        EXPECT_TRUE(n) << Id;
        return dynamic_cast<TTestStyled&>(*n);
    }

    void Compute()
    {
        ComputeOne(Root);
        WalkBelow(&Root, [&](TQzNode* n) {
            if (auto* e = dynamic_cast<TTestStyled*>(n))
                ComputeOne(*e);
            return TQzWalkStep::Descend;
        });
    }

    void SizeFlags()
    {
        Root.CalcSizeFlags(true);
        WalkBelow(&Root, [&](TQzNode* n) {
            if (auto* e = dynamic_cast<TTestStyled*>(n); e && !e->IsText())
                e->CalcSizeFlags(true);
            return TQzWalkStep::Descend;
        });
    }

    TTestStyled Root;
    TCSSStyleSheet Sheet;

private:
    void ComputeOne(TTestStyled& e)
    {
        if (e.TagType == THTMLTokenType::htComment)
            return;
        if (!e.BaseStyle())
            e.CreateStyle();
        TBaseElementStyle& s = *e.BaseStyle();
        if (const TQzAttributes* a = e.Attributes(); a && !e.Flags.Contains(efSelfStyleProcessed))
            for (int i = 0; i < a->Count(); ++i)
                e.ParseAttribute(a->GetName(i), a->GetValue(i));
        s.Reset();
        if (TStyledHTMLNode* p = e.ParentElement())
            s.Inherit(*p->BaseStyle());
        TCSSWeightList wl;
        DefaultStyleSheet().GetElementSelectors(e, wl);
        Sheet.GetElementSelectors(e, wl);
        e.EnsureSelfStyleSheet().GetAllSelectors(wl);
        s.LoadProps(wl, false);
        s.IntFontSize = s.FontSize().AsPixels();
        e.CalcContainer();
        e.CalcBoxEdges();
    }
};

} // namespace qz::test
