#pragma once
// What the select and the text area share in handling their host control:
// its font from the element's, its place over the element's content box,
// its visibility with the element's, the attributes read as numbers, and
// the frame of a field no control shows.

#include "htmldraw/forms/widgets.h"

namespace qz {

class TQzCanvas;

class TElement;
class TElementStyle;

// The element's font size in pixels (unzoomed).
float FieldFontPixels(TElement& E);
// The font size in points a control of E takes, on E's canvas.
int FieldFontPoints(TElement& E);
// The scale factor of E's canvas (1 without one).
float FieldScale(TElement& E);
// The style draws a border on at least one side.
bool HasVisibleBorder(TElementStyle& S);
// The grey one-pixel frame a field's control draws, on the border box R,
// for a field no control shows (a picture made without a window host).
void DrawFieldFrame(TQzCanvas& C, const plat::TRectF& R);
// The attribute as a whole number; False (V untouched) when it is absent
// or is none.
bool WholeAttribute(const TElement& E, plat::StringView Name, int& V);
// Font name and size follow the element's where they differ.
void SyncControlFont(IQzControl& C, TElement& E);
// Device pixel at which C sits over E's content box; True when C moved.
bool FollowContentBox(IQzControl& C, TElement& E, plat::TPoint P);
// Shown while the element is visible (and Opaque), hidden otherwise.
void FollowVisibility(IQzControl& C, bool Visible);

} // namespace qz
