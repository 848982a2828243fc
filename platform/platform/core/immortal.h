#pragma once
// A static that is never destroyed: users may outlive every other static.
// With a constexpr constructor that leaves it all zeros it is constant-
// initialised in zeroed storage, so a large table takes memory a page at a
// time as it is written, and a look-up during static start-up finds it empty.

namespace plat {

template <class T>
union TImmortal {
    T Value;
    constexpr TImmortal()
        : Value()
    {
    }
    ~TImmortal() {}
};

} // namespace plat
