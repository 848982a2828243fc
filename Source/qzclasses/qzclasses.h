#pragma once
// Umbrella header of the forms unit: form controls, select and text area,
// frames, fieldsets and comments.

#include "qzclasses/classesunit.h"
#include "qzclasses/comment.h"
#include "qzclasses/fieldset.h"
#include "qzclasses/frames.h"
#include "qzclasses/inputelement.h"
#include "qzclasses/labelelement.h"
