#pragma once
// Reads a glTF 2.0 model (.gltf text, its buffers embedded as data URIs or in .bin files beside
// it) into a Model: every mesh by name, triangles only. glTF is right-handed; the game's axes are
// left-handed, so X is mirrored and each triangle turned round (it still faces out).
//
// Materials: the base colour factor, the emissive factor and alphaMode BLEND (transparent) are
// used; `extras.slot` (a whole number) has the primitive drawn with that material slot of the
// renderer, so a scene's material (and a repaint) shows on it. Textures are not read. Node
// transforms are not applied: each mesh is in the frame of the scene object that draws it.
#include <functional>
#include <string>

#include "platform/Assets.h"

namespace sc {

// Reads a file next to the model, by the relative path the model names; false when it cannot.
using ModelFileReader = std::function<bool(const std::string& path, std::string& out)>;

// Fills `out` from the text of a .gltf file. False with a message naming what is wrong (a mesh
// without a name, two meshes of one name, a primitive that is not triangles, a bad accessor...).
bool readModel(const std::string& text, const ModelFileReader& readFile, Model& out, std::string& error);

}  // namespace sc
