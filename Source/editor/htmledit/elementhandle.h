#pragma once
// A reference to an element of a document the editor does not own. The
// editor hears of every element its document frees (OnElementDeleted) and
// empties the handles that name it, so a handle reads nil once its element
// is gone instead of dangling.

#include <vector>

namespace qz {

class TElement;
class TQzElementHandles;

class TQzElementHandle {
public:
    TQzElementHandle() = default;
    explicit TQzElementHandle(TQzElementHandles& AOwner, TElement* E = nullptr);
    ~TQzElementHandle();
    TQzElementHandle(const TQzElementHandle&) = delete;
    TQzElementHandle& operator=(const TQzElementHandle&) = delete;

    // Joins AOwner (leaving an earlier owner) and names E.
    void Bind(TQzElementHandles& AOwner, TElement* E);
    TElement* Get() const { return FElement; }
    void Set(TElement* E) { FElement = E; }
    explicit operator bool() const { return FElement != nullptr; }

private:
    friend class TQzElementHandles;
    TQzElementHandles* FOwner = nullptr;
    TElement* FElement = nullptr;
};

// The live handles of one editor. Few exist at a time (the typing step's
// text run, a handful of anchors), so a freed element looks through a
// short list.
class TQzElementHandles {
public:
    TQzElementHandles() = default;
    ~TQzElementHandles();
    TQzElementHandles(const TQzElementHandles&) = delete;
    TQzElementHandles& operator=(const TQzElementHandles&) = delete;
    // The element was freed: every handle naming it reads nil.
    void Forget(const TElement* E);
    // The whole document went: every handle reads nil.
    void ForgetAll();
    int Count() const { return int(FList.size()); }

private:
    friend class TQzElementHandle;
    std::vector<TQzElementHandle*> FList;
};

} // namespace qz
