#pragma once
// The reference canvas class of the canvases that draw nothing themselves
// (the recording and the SVG canvas): they measure text, load fonts and make
// paint objects through it, so that layout on them matches the screen. Their
// class handles answer it as RefCanvas.

#include "qzcanvas/canvasclass.h"

namespace qz {

// Set by applications that want measuring done by a particular back end;
// nothing in the library sets it.
extern TQzCanvasClass QzMeasureCanvasClass;

// QzMeasureCanvasClass when set, else QzDefaultCanvasClass; the abstract
// canvas while no back end has come up.
TQzCanvasClass QzRefCanvasClass();

// The handle type of canvas classes with a reference class.
class TQzRefCanvasClassType : public TQzCanvasClassType {
public:
    virtual TQzCanvasClass RefCanvas() const = 0;

    template <class T> class TFor final : public TQzCanvasClassImpl<T, TQzRefCanvasClassType> {
    public:
        TQzCanvasClass RefCanvas() const override { return T::RefCanvas(this); }
    };
    template <class T> static const TQzRefCanvasClassType* Of()
    {
        static const TFor<T> handle {};
        return &handle;
    }

protected:
    ~TQzRefCanvasClassType() = default;
};

} // namespace qz
