#pragma once

namespace engine {

class World;

// Fills the World's content catalog web-fetch slot with GETs into memory through its
// WebClient, so remote catalogs and bundles load; the catalog's `done` is called once, from the
// web pump. The executables call it; nothing connects the two by itself.
void ConnectContentCatalog(World& world);

}  // namespace engine
