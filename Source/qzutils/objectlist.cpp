#include "qzutils/objectlist.h"

#include <utility>

namespace qz {

TQzObjectList::TQzObjectList(bool ownsObjects)
    : FOwnsObjects(ownsObjects)
{
}

TQzObjectList::TQzObjectList(bool ownsObjects, std::pmr::memory_resource* Resource)
    : plat::TList(Resource)
    , FOwnsObjects(ownsObjects)
{
}

TQzObjectList::~TQzObjectList()
{
    // The base destructor no longer reaches our Notify.
    TQzObjectList::Clear();
}

void TQzObjectList::Clear()
{
    if (FOwnsObjects) {
        // The place is emptied before its item goes, so that a destructor
        // that looks at the list never sees a freed item.
        for (size_t i = 0; i < FList.size(); ++i)
            delete static_cast<plat::TObject*>(std::exchange(FList[i], nullptr));
    }
    TList::Clear();
}

void TQzObjectList::Notify(void* ptr, plat::TListNotification action)
{
    if (FOwnsObjects && action == plat::TListNotification::lnDeleted)
        delete static_cast<plat::TObject*>(ptr);
    TList::Notify(ptr, action);
}

} // namespace qz
