#pragma once
// The "Insert image" dialog of the editor's image button.

#include "QzAddImage/addimageform.h"
