// The pattern position both materials shade with, called in-process on
// samples worked out by hand.
#include <gtest/gtest.h>

#include "dab_channels.h"
#include "dab_material.h"
#include "shader_testing/texture_sample.h"
#include "stipple_channels.h"
#include "stipple_material.h"

namespace Stipple_Shader {
namespace {

// The position of a sample in texture coordinates (u, v) at the pattern
// angle given by its sine and cosine.
kv::shader::PatternUV InTexture(const PointMaterial& material, unsigned texturePlace, float u, float v, float sine,
                                float cosine) {
    kv::shader::testing::TextureSample sample(texturePlace, u, v);
    kv::shader::PatternParams params;
    params.angleSin = sine;
    params.angleCos = cosine;
    return material.StipplePatternPosition(sample.context, sample.noRays, params);
}

TEST(PointMaterial, StipplePatternPositionTurnsTextureCoordinatesUnwrapped) {
    const StippleMaterial stipple;
    const DabMaterial dab;
    for (auto [material, place] : {std::pair<const PointMaterial*, unsigned>{&stipple, kStippleTexture},
                                   {&dab, kDabTexture}}) {
        kv::shader::PatternUV at = InTexture(*material, place, 0.25f, 0.75f, 1.0f, 0.0f);  // a quarter turn
        EXPECT_NEAR(at.u, 0.75f, 1e-7);
        EXPECT_NEAR(at.v, 0.75f, 1e-7);
        at = InTexture(*material, place, -0.3f, 2.4f, 0.0f, 1.0f);  // outside [0, 1): not wrapped
        EXPECT_NEAR(at.u, -0.3f, 1e-6);
        EXPECT_NEAR(at.v, 2.4f, 1e-6);
    }
}

}  // namespace
}  // namespace Stipple_Shader
