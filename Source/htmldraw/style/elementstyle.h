#pragma once
// The computed style of rendered elements: what the style engine's computed
// style cannot answer without the document. The font comes from the document's
// font collection, font-family picks the first installed family of its
// list, background brushes come from the document's surface, and changed
// values start transitions as animation objects of the document.

#include <atomic>
#include <cstdint>
#include <memory>

#include "htmlcss/style/elementstyle.h"
#include "platform/text/ustring.h"

namespace qz {

class TElement;
class TQzBrush;
class TQzDocument;
class TQzFont;

class TElementStyle : public TBaseElementStyle {
public:
    // The element the style belongs to; nil for a free style.
    TElement* Element() const;
    void SetElement(TElement* Value);

    // The first family of the font-family list that the canvas class has
    // installed (generic names decoded first); the last one tried when none
    // is; the document's default font without a list.
    plat::String FontFamily() override;
    // The element's font from the document's font collection (owned there),
    // scaled to the element's pixel ratio; nil without a document.
    TQzFont* GetFont();
    // The surface's shared brush of BGColor, its alpha scaled by COpacity.
    TQzBrush* CreateBGColorBrush(uint32_t BGColor, float COpacity);
    // Starts the transitions of what changed since the snapshot; 0. A style
    // that no longer declares transition, or is not rendered, drops its
    // list; one not rendered before starts none.
    virtual int ApplyTransitions();

    // The transform of the last style pass, for the next pass's transform
    // transitions (the snapshot's declarations may be gone by then); nil
    // without one, as on almost every element: the identity.
    struct TTransformValues {
        float X = 0, Y = 0, ScaleX = 1, ScaleY = 1, Rotate = 0, RotateX = 0;
    };
    std::unique_ptr<TTransformValues> LastTransform;
    TTransformValues LastTransformValues() const { return LastTransform ? *LastTransform : TTransformValues {}; }
    void RememberTransform();

private:
    TQzDocument* OwnerDocument() const;
    void StartTransition(TCSSPropRec& P, TCSSTransition& X);
    TCSSTransition& TransitionFor(const plat::String& Name, TCSSPropRec* P, TCSSTransition& X);
    void StartColorTransition(TCSSPropRec& P, TCSSTransition& X);
    void StartFloatTransition(const plat::String& Name, float Old, float New, TCSSTransition& X, TCSSPropRec* P);
    void StartTransformTransitions(TCSSTransition& X);
    void StartBackgroundImageTransition(TCSSPropRec& P, TCSSTransition& X);
    // Frees the transitions and the animation objects still playing them.
    void DropTransitions();
    // The same for the entries the declaration no longer covers; under
    // Doc's animation lock.
    void PruneTransitions(TQzDocument* Doc);
    // The time and CSS animation of a transition: the animation's current
    // step while the element's CSS animation plays.
    int32_t TransitionTime(const TCSSTransition& T, int32_t KeyFramePercent, TCSSAnimation*& Attached) const;
    int32_t DelayOf(const TCSSTransition& T) const;
    // Starts Object on T's value cell and hands it to the document.
    template <class A, class V>
    void Launch(TCSSTransition& T, std::unique_ptr<A> Object, int32_t KeyFramePercent, V From, V To, std::atomic<V>* Cell);
};

} // namespace qz
