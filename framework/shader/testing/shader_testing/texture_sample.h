// A sample for a material's per-sample routines called in-process, without
// a host: it carries only its texture coordinates, at their place in the
// material's host packets, and no ray object.
#pragma once

#include <framework/framework.h>

#include "shader/shader_material.h"

namespace kv::shader::testing {

struct TextureSample {
    st_KVpTextureInput texture{};
    ShadeContext context{};
    CKvUser_Raycast1 noRays;

    TextureSample(unsigned place, float u, float v) {
        texture.u = u;
        texture.v = v;
        context.host[place] = &texture;
    }
    TextureSample(const TextureSample&) = delete;
    TextureSample& operator=(const TextureSample&) = delete;
};

}  // namespace kv::shader::testing
