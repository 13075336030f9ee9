/*
 * Lists a scene's roots as non-owning pointers, replacing whatever the vector held.
 */
#include "Scene.h"
#include "Behaviour.h"

namespace pb {

Scene::~Scene() = default;

void Scene::GetRootGameObjects(std::vector<GameObject*>& out) const {
    out.clear();
    for (auto& r : m_Roots) out.push_back(r.get());
}

} // namespace pb
