#pragma once

#include "htmlcss/cssforward.h"

namespace qz {

// The matched declarations of one element in ascending (weight, order), as
// the sheet matcher collects them; the style reads them and keeps pointers
// to them, so they must outlive the loaded style.
class TCSSMatchedValues {
public:
    virtual int Count() const = 0;
    virtual PCSSValue Value(int Index) const = 0;

protected:
    ~TCSSMatchedValues() = default;
};

} // namespace qz
