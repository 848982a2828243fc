#pragma once

#include <cstddef>
#include <vector>

#include "htmlcss/cssforward.h"

namespace qz {

// The matched declarations of one element in ascending (weight, order), as
// the sheet matcher collects them; the style reads them and keeps pointers
// to them, so they must outlive the loaded style.
class TCSSMatchedValues {
public:
    virtual int Count() const = 0;
    virtual PCSSValue Value(int Index) const = 0;
    // The values appended to Out in order: the style reads them several
    // times, a call each would cost more than the reading.
    virtual void AppendTo(std::vector<PCSSValue>& Out) const
    {
        const int n = Count();
        Out.reserve(Out.size() + std::size_t(n));
        for (int i = 0; i < n; ++i)
            Out.push_back(Value(i));
    }

protected:
    ~TCSSMatchedValues() = default;
};

} // namespace qz
