#pragma once
// The structured form of an element's background: the image reference, the
// gradient with its colour stops, and repeat, origin, attachment, size and
// position, read from the value tokens of background and background-image.

#include <cstdint>
#include <vector>

#include "htmlcss/property/cssenums.h"
#include "htmlcss/value/measure.h"
#include "platform/core/cacheentry.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"

namespace qz {

struct TCSSTokenSequence;

struct TGradientStop {
    TMeasure Position;
    uint32_t Color = 0; // ARGB
};

struct TGradient {
    bool Radial = false;
    // The centre of a radial gradient; bound to the style only, the painter
    // points their percent reference at the painted box.
    TMeasure CenterX, CenterY;
    TGradientDirection Direction = gsTop;
    // Degrees: 0 points up, 90 right, 180 down.
    float Angle = 0;
    // Empty: no gradient.
    std::vector<TGradientStop> Stops;
};

class TElementBackground {
public:
    // The last url() read: a "data:" URI as written, any other address
    // URL-decoded. Empty without an image.
    plat::String Url;
    // Kept by the painter of backgrounds; the readers never set them: the
    // address last resolved, the image got for it and the one shown before
    // a cross-fade.
    plat::String LoadedUrl;
    // Entries of the document's image cache: null again once it lets them go.
    plat::TEntryRef<plat::TObject> Image;
    plat::TEntryRef<plat::TObject> PreviousImage;
    TGradient Gradient;
    TBackgroundRepeat Repeat = brRepeat;
    TBackgroundOrigin Origin = boPaddingBox;
    TBackgroundAttachment Attachment = baScroll;
    TBackgroundSize Size = bsAuto;
    TMeasure SizeX, SizeY;
    TMeasure PositionX, PositionY;
    // The address of the style sheet that declared the image.
    plat::String BaseUrl;

    // Reads a background or background-image value. Repeat keywords are
    // accepted but not stored (the painter takes background-repeat). Never
    // raises: a colour stop that cannot be read ends the parse, keeping the
    // stops read so far.
    void Parse(TCSSTokenSequence& TS);
    // The arguments of radial-gradient(), the current token being the
    // function; false when a colour stop could not be read.
    bool ParseRadialGradient(TCSSTokenSequence& TS);
    // Copies everything but the painter's three fields; measures whole,
    // their style and percent reference included.
    void Assign(const TElementBackground& Source);
    // Forgets the image and the gradient stops; the rest stays.
    void Reset();

private:
    bool ParseLinearGradient(TCSSTokenSequence& TS);
    // The colour stops up to the closing parenthesis and their spacing.
    bool ParseColorStops(TCSSTokenSequence& TS);
};

} // namespace qz
