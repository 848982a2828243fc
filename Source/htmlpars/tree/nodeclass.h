#pragma once
// Node classes as values: a tree asks which class a tag gets and creates the
// node through the answer, so that a document builds its own element classes
// directly. A class handle is a pointer to one process-wide record per node
// class; handles compare by identity.

#include <memory>
#include <type_traits>

namespace qz {

class TQzNode;

class TQzNodeClassInfo {
public:
    using TConstructor = std::unique_ptr<TQzNode> (*)();

    explicit constexpr TQzNodeClassInfo(TConstructor AConstructor)
        : FConstructor(AConstructor)
    {
    }

    // A new node of the class, made by its constructor without arguments.
    std::unique_ptr<TQzNode> Create() const { return FConstructor(); }

private:
    TConstructor FConstructor;
};

using TQzNodeClass = const TQzNodeClassInfo*;

// The handle of node class T (default-constructible, derived from TQzNode).
template <class T> TQzNodeClass NodeClassOf()
{
    static const TQzNodeClassInfo info { []() -> std::unique_ptr<TQzNode> {
        static_assert(std::is_base_of_v<TQzNode, T>, "node classes derive from TQzNode");
        return std::make_unique<T>();
    } };
    return &info;
}

} // namespace qz
