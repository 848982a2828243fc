#pragma once
// Controls of one kind grouped by their parent window, so that one switched
// on can switch off the others of its group (radio buttons, speed buttons).
// GUI thread only. A parent is a key only: it is never reached through.

#include <map>
#include <vector>

namespace plat {
class IHostWindow;
}

namespace qz {

template <class T> class TQzParentGroups {
public:
    static void Join(plat::IHostWindow* Parent, T* Control)
    {
        if (Parent)
            Groups()[Parent].push_back(Control);
    }
    static void Leave(plat::IHostWindow* Parent, T* Control)
    {
        auto it = Groups().find(Parent);
        if (it == Groups().end())
            return;
        std::erase(it->second, Control);
        if (it->second.empty())
            Groups().erase(it);
    }
    // A copy: switching a control off may change the groups.
    static std::vector<T*> Of(plat::IHostWindow* Parent)
    {
        auto it = Groups().find(Parent);
        return it == Groups().end() ? std::vector<T*>() : it->second;
    }

private:
    static std::map<plat::IHostWindow*, std::vector<T*>>& Groups()
    {
        static std::map<plat::IHostWindow*, std::vector<T*>> groups;
        return groups;
    }
};

} // namespace qz
