#include "qzmatheditor/mathunit.h"

#include "htmledit/htmleditor.h"
#include "qzmatheditor/matheditor.h"
#include "qzmathml/mathunit.h"

namespace qz {

namespace {

// The equation editor as the HTML editor sees it.
class TQzHtmlFormulaEditor : public IQzFormulaEditor {
public:
    explicit TQzHtmlFormulaEditor(THtmlEditor& AEditor)
        : FHtml(AEditor)
        , FEditor(&AEditor.Host())
    {
        // Posted: ending the edit frees this editor, whose key event runs.
        FEditor.OnFinish = [this](plat::TObject*) {
            if (plat::IHostWindow* w = FHtml.Window())
                w->PostMessage(QzEditorFinishFormulaMessage, 0, 0);
        };
    }
    void Open(plat::IHostWindow& Parent, const plat::TRect& Bounds, const plat::String& MathML) override
    {
        // The markup first: a formula that does not parse shows nothing
        // and is never written back.
        try {
            FEditor.SetMathML(MathML);
        } catch (const plat::Exception&) {
        }
        FEditor.SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
        FEditor.SetParent(&Parent);
        FEditor.SetFocus();
        FEditor.CaretLineStart();
        FEditor.Invalidate();
    }
    bool HasFormula() const override { return FEditor.Doc() != nullptr; }
    plat::String InnerCode() const override { return FEditor.InnerCode(); }
    TQzMathEditor& Editor() { return FEditor; }

private:
    THtmlEditor& FHtml;
    TQzMathEditor FEditor;
};

} // namespace

void QzMathEditorEnsureStarted()
{
    static const bool started = [] {
        QzMathMLEnsureStarted();
        SetFormulaEditorFactory(
            [](THtmlEditor& E) -> std::unique_ptr<IQzFormulaEditor> { return std::make_unique<TQzHtmlFormulaEditor>(E); });
        return true;
    }();
    (void)started;
}

TQzMathEditor* AsMathEditor(IQzFormulaEditor* E)
{
    auto* f = dynamic_cast<TQzHtmlFormulaEditor*>(E);
    return f ? &f->Editor() : nullptr;
}

} // namespace qz
