// The docked toolbar of an HTML editor, built once per document; the
// selection toolbar (a text and an image layout) and the spelling toolbar,
// each built anew for every showing.

#include "qzeditcontext/editortoolbars.h"

#include "htmledit/htmleditor.h"
#include "qzeditcontext/qzeditcontext.h"
#include "htmldraw/document/document.h"
#include "htmlpanel/floatwindow.h"
#include "htmlpanel/panel.h"

namespace qz {

namespace {

// Returns a static table and puts its length in N; the caller only borrows it. The list is the
// most the toolbar can offer, since Render still leaves out classes that do not apply.
const CQzEditContextItem* DockedLayout(int& N)
{
    static const CQzEditContextItem items[] = { ItemClass<TQzEditContexBold>(), ItemClass<TQzEditContextItalic>(),
        ItemClass<TQzEditContextUnderline>(), ItemClass<TQzEditContexStrike>(), ItemClass<TQzEditContextFontSize>(),
        ItemClass<TQzEditContextFontFlex>(), ItemClass<TQzEditContexSup>(), ItemClass<TQzEditContexSub>(),
        ItemClass<TQzEditContextSpace>(), ItemClass<TQzEditContextTextColor>(), ItemClass<TQzEditContextBGColor>(),
        ItemClass<TQzEditContexAlignLeft>(), ItemClass<TQzEditContexAlignCenter>(),
        ItemClass<TQzEditContexAlignRight>(), ItemClass<TQzEditContexAlignFull>(), ItemClass<TQzEditContextAlign>(),
        ItemClass<TQzEditContexAlignTop>(), ItemClass<TQzEditContexAlignMiddle>(),
        ItemClass<TQzEditContexAlignBottom>(), ItemClass<TQzEditContextClearFormat>(),
        ItemClass<TQzEditContexFormatPainter>(), ItemClass<TQzEditContextListStyle>(),
        ItemClass<TQzEditContextDecreaseIndent>(), ItemClass<TQzEditContextIncreaseIndent>(),
        ItemClass<TQzEditContextLineHeight>(), ItemClass<TQzEditContextColumns>(), ItemClass<TQzEditContextAddTable>(),
        ItemClass<TQzEditContextSmiles>(), ItemClass<TQzEditContextEquation>(), ItemClass<TQzEditContextSymbol>(),
        ItemClass<TQzEditContextLink>(), ItemClass<TQzEditContextSpellNext>(), ItemClass<TQzEditContextPrint>(),
        ItemClass<TQzEditContextAddImage>() };
    N = int(std::size(items));
    return items;
}

const CQzEditContextItem* ImageLayout(int& N)
{
    static const CQzEditContextItem items[] = { ItemClass<TQzEditContextImageAlignLeft>(),
        ItemClass<TQzEditContextImageAlignInline>(), ItemClass<TQzEditContextImageAlignRight>(),
        ItemClass<TQzEditContextImageAlignClear>(), ItemClass<TQzEditContextBorder>(), ItemClass<TQzEditContextCopy>(),
        ItemClass<TQzEditContextLink>(), ItemClass<TQzEditContextAddImage>() };
    N = int(std::size(items));
    return items;
}

const CQzEditContextItem* TextLayout(int& N)
{
    // Order matters beyond looks: Add drops a class that directly repeats and a space right after
    // a line break.
    static const CQzEditContextItem items[] = { ItemClass<TQzEditContexBold>(), ItemClass<TQzEditContextItalic>(),
        ItemClass<TQzEditContextUnderline>(), ItemClass<TQzEditContexStrike>(), ItemClass<TQzEditContextTextColor>(),
        ItemClass<TQzEditContextBGColor>(), ItemClass<TQzEditContextBorder>(), ItemClass<TQzEditContextTextCase>(),
        ItemClass<TQzEditContextClearFormat>(), ItemClass<TQzEditContexFormatPainter>(),
        ItemClass<TQzEditContextFontSize>(), ItemClass<TQzEditContextFont>(), ItemClass<TQzEditContextLineBreak>(),
        ItemClass<TQzEditContexAlignLeft>(), ItemClass<TQzEditContexAlignCenter>(),
        ItemClass<TQzEditContexAlignRight>(), ItemClass<TQzEditContexAlignFull>(), ItemClass<TQzEditContextSpace>(),
        ItemClass<TQzEditContexAlignTop>(), ItemClass<TQzEditContexAlignMiddle>(),
        ItemClass<TQzEditContexAlignBottom>(), ItemClass<TQzEditContextSpace>(), ItemClass<TQzEditContextListStyle>(),
        ItemClass<TQzEditContextDecreaseIndent>(), ItemClass<TQzEditContextIncreaseIndent>(),
        ItemClass<TQzEditContextSpace>(), ItemClass<TQzEditContextTextStyle>(), ItemClass<TQzEditContextLineHeight>(),
        ItemClass<TQzEditContextMergeCells>(), ItemClass<TQzEditContextColumns>(), ItemClass<TQzEditContextAddTable>(),
        ItemClass<TQzEditContextSmiles>(), ItemClass<TQzEditContextFootnote>(), ItemClass<TQzEditContextEquation>(),
        ItemClass<TQzEditContextLink>(), ItemClass<TQzEditContextImageAlignLeft>(),
        ItemClass<TQzEditContextImageAlignInline>(), ItemClass<TQzEditContextImageAlignRight>(),
        ItemClass<TQzEditContextImageAlignClear>() };
    N = int(std::size(items));
    return items;
}

// Holds three independent toolbars of one editor, each a root panel with no parent item. Pointers
// from the accessors are borrowed and end when that toolbar is rebuilt, replaced or freed. The
// editor is held by reference and must outlive this object.
class TEditorToolbars : public IQzEditorToolbars {
public:
    explicit TEditorToolbars(THtmlEditor& AEditor)
        : FEditor(AEditor)
    {
    }

    void ShowSelectionToolbar(bool Image, plat::TPoint Screen, float AScale, bool Build) override
    {
        // Without Build the existing panel is shown again at the new point: AScale is ignored and
        // the layout stays that of the last build, but Show renders anew, so classes are asked
        // again whether they apply.
        if (Build) {
            FSelection = std::make_unique<TQzEditContextPanel>(&FEditor, nullptr);
            FSelection->Scale = AScale;
            int n = 0;
            const CQzEditContextItem* items = Image ? ImageLayout(n) : TextLayout(n);
            for (int i = 0; i < n; ++i)
                FSelection->Add(items[i]);
        }
        if (!FSelection)
            return;
        FSelection->Show(Screen.X, Screen.Y);
        // Has to follow Show, which switches AutoHide on and starts at alpha 100. With AutoHide
        // off, PointerMoved no longer fades the image toolbar.
        if (Image) {
            FSelection->AutoHide = false;
            if (TQzFloatWindow* w = FSelection->Window())
                w->SetAlphaBlend(255);
        }
    }

    void ShowSpellToolbar(const std::vector<plat::String>& Suggestions, const plat::String& Word, plat::TPoint Screen,
        float AScale) override
    {
        // The old toolbar goes before its successor is made; the assignment alone would destroy it
        // only afterwards.
        FSpell.reset();
        FSpell = std::make_unique<TQzEditContextPanel>(&FEditor, nullptr);
        FSpell->Scale = AScale;
        for (const plat::String& s : Suggestions) {
            FSpell->Add(std::make_unique<TQzEditContextSpellItem>(*FSpell, s));
            // The break is more than layout: Render skips an item whose class equals the one
            // before it, so without it only the first suggestion would appear. Two suggestions
            // give item, break, item, break, then the add item.
            FSpell->Add(ItemClass<TQzEditContextLineBreak>());
        }
        FSpell->Add(std::make_unique<TQzEditContextSpellAddItem>(*FSpell, Word));
        FSpell->Show(Screen.X, Screen.Y);
        // Show leaves the alpha at 100 and PointerMoved does not reach this toolbar, so full
        // opacity is set here.
        if (TQzFloatWindow* w = FSpell->Window())
            w->SetAlphaBlend(255);
    }

    void FreeFloating() override
    {
        FSelection.reset();
        FSpell.reset();
    }

    // The panels stay alive, so ShowSelectionToolbar can bring the selection toolbar back without
    // Build.
    void HideFloating() override
    {
        for (TQzEditContextPanel* p : { FSelection.get(), FSpell.get() })
            if (p && p->Showing())
                p->Hide();
    }

    void PointerMoved(plat::TPoint Screen, float EditorScale) override
    {
        if (FSelection && FSelection->Showing())
            FSelection->UpdateState(Screen.X, Screen.Y, EditorScale);
    }

    void MoveSpellToolbar(int DY, int MinTop) override
    {
        if (!FSpell || !FSpell->Showing() || !FSpell->Window() || !FSpell->Window()->Form())
            return;
        plat::IHostWindow& form = *FSpell->Window()->Form();
        const plat::TRect b = form.BoundsRect();
        form.SetPosition(b.Left, b.Top + DY);
        // b is the rectangle before the move. With its top at 120, DY -40 and MinTop 100, the new
        // top of 80 is above the limit and the toolbar hides. A move downwards does not hide it.
        if (DY < 0 && b.Top + DY < MinTop)
            FSpell->Hide();
    }

    // Replaces an earlier docked toolbar, so pointers to that one become invalid. With Fill false
    // the panel comes back empty for the caller to fill; it stays owned here.
    TQzEditContextPanel* BuildContextToolbar(bool Fill) override
    {
        FContext = std::make_unique<TQzEditContextPanel>(&FEditor, nullptr);
        // Passed to each class's IsApplicable, which can thus answer differently here than in the
        // floating toolbars built above, where it stays false.
        FContext->AllowCollapse = true;
        if (Fill) {
            int n = 0;
            const CQzEditContextItem* items = DockedLayout(n);
            for (int i = 0; i < n; ++i)
                FContext->Add(items[i]);
        }
        return FContext.get();
    }

    void DockContextToolbar(plat::IHostWindow& Parent, std::function<plat::TPoint(plat::TPoint)> ToScreen,
        std::function<void()> Repaint) override
    {
        if (!FContext)
            return;
        FContext->OnGetScreenPosition = [ToScreen](plat::TObject*, plat::TPoint P) { return ToScreen(P); };
        FContext->ShowOn(&Parent);
        FRepaint = std::move(Repaint);
        BindRepaint();
    }

    void UpdateContextToolbar(const plat::String& Style, int Width) override
    {
        TQzPanel* p = ContextPanel();
        if (!p)
            return;
        const plat::String html = plat::Trim(FContext->Render(Style));
        // Loading HTML replaces the document and its elements, so it is done only when the markup
        // differs. Both sides are trimmed, so outer white space alone does not count as a change.
        if (html != plat::Trim(p->HTML().Text())) {
            // The new document would repaint the editor half built.
            if (TQzDocument* d = p->Doc())
                d->OnRepaint = nullptr;
            p->SetHTML(html);
            if (TQzDocument* d = p->Doc()) {
                d->OnSizeChanged = nullptr;
                d->CalcSize(Width, 1);
                d->DocumentVisible = true;
            }
            // The handler was set on the old document; without this, later changes in the toolbar
            // would not reach the strip.
            BindRepaint();
            // Only a painted document takes the pointer: the strip shows
            // the new one at once.
            if (FRepaint)
                FRepaint();
        }
        // Runs for unchanged markup too, because the items' state can change while their HTML
        // stays the same.
        FContext->UpdateItemsState();
    }

    void FreeContextToolbar() override { FContext.reset(); }
    TQzEditContextPanel* ContextToolbar() const override { return FContext.get(); }
    TQzDocument* ContextDocument() const override { return FContext ? FContext->Document() : nullptr; }
    TQzPanel* ContextPanel() const override { return FContext ? FContext->OwnPanel() : nullptr; }
    int ContextHeight() const override { return FContext ? FContext->Height() : 0; }
    void SetContextPanelTop(int Top) override
    {
        if (FContext)
            FContext->PanelTop = Top;
    }

    void HideContextSubmenus() override
    {
        // A docked toolbar has no floating window for Hide to close, so only the submenus go and
        // the strip stays.
        if (FContext)
            FContext->Hide();
    }

    TQzEditContextPanel* SelectionToolbar() const override { return FSelection.get(); }
    TQzEditContextPanel* SpellToolbar() const override { return FSpell.get(); }
    void SetSelectionToolbar(std::unique_ptr<TQzEditContextPanel> Toolbar) override { FSelection = std::move(Toolbar); }

private:
    THtmlEditor& FEditor;
    std::unique_ptr<TQzEditContextPanel> FSelection, FSpell, FContext;
    std::function<void()> FRepaint;

    // Must run after each load, since the handler sits on the document. It reads FRepaint when
    // called, so a callback replaced later takes effect without binding again.
    void BindRepaint()
    {
        if (TQzDocument* d = ContextDocument())
            d->OnRepaint = [this](plat::TObject*) {
                if (FRepaint)
                    FRepaint();
            };
    }
};

} // namespace

void InstallEditorToolbars()
{
    // Each call of the factory makes a separate set of toolbars, bound to the editor it is given.
    SetEditorToolbarsFactory([](THtmlEditor& E) { return std::make_unique<TEditorToolbars>(E); });
}

void UninstallEditorToolbars()
{
    SetEditorToolbarsFactory(nullptr);
}

} // namespace qz
