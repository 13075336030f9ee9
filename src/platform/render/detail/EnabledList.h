#pragma once
// Internal implementation header: book code includes the public headers of
// platform/render/ instead (see src/platform/README.md).
// The components of one kind that are enabled on active objects, in the order
// they became so: kept by the components themselves from OnEnable, OnDisable
// and their destructor, so that a frame walks them without searching a scene.
#include <algorithm>
#include <vector>

namespace pb {

template <class T>
class EnabledList {
public:
    static const std::vector<T*>& Items() { return List(); }
    static void Add(T* item, bool& bListed) {
        if (bListed) return;
        List().push_back(item);
        bListed = true;
    }
    static void Remove(T* item, bool& bListed) {
        if (!bListed) return;
        auto& l = List();
        l.erase(std::find(l.begin(), l.end(), item));
        bListed = false;
    }

private:
    static std::vector<T*>& List() {
        static std::vector<T*> list;
        return list;
    }
};

} // namespace pb
