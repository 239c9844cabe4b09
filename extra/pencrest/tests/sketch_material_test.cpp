// The material's per-sample routines called in-process, on samples worked
// out by hand: the pattern coordinate and the reshading amount.
#include <gtest/gtest.h>

#include <cmath>

#include "shader_testing/texture_sample.h"
#include "sketch_channels.h"
#include "sketch_material.h"

namespace SketchTone_Shader {
namespace {

TEST(SketchToneMaterial, ComputeUVTurnsTextureCoordinatesAboutTheTileCentre) {
    kv::shader::testing::TextureSample sample(kPacketTexture, 1.0f, 0.5f);
    st_KVpSketchTone quarterTurn{};
    quarterTurn.sine = 1.0f;
    float uv[3] = {-1.0f, -1.0f, -1.0f};
    SketchToneMaterial().ComputeUV(sample.context, quarterTurn, sample.noRays, SketchToneBlock{}, uv);
    EXPECT_NEAR(uv[0], 0.5f, 1e-7);
    EXPECT_NEAR(uv[1], 0.0f, 1e-7);
    EXPECT_EQ(uv[2], 0.0f);
}

TEST(SketchToneMaterial, ReshadingAmountIsTheLightOverTheSurfaceColour) {
    st_KVpSampleParms parms{};
    parms.diffCol[0] = 0.6f;
    parms.diffCol[1] = 0.8f;
    parms.diffAmt = 0.5f;  // the divisor: 0.5
    st_KVpShadeComponents sc{};
    sc.diffUnshad[0] = 0.3f;  // unshadowed light of length 0.5
    sc.diffUnshad[1] = 0.4f;
    sc.indirect[2] = 0.25f;
    EXPECT_FLOAT_EQ(SketchToneMaterial::reshadingAmount(sc, parms, 0.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(SketchToneMaterial::reshadingAmount(sc, parms, 0.5f, 0.0f), 0.5f);  // half the way to no light
    EXPECT_FLOAT_EQ(SketchToneMaterial::reshadingAmount(sc, parms, 1.0f, 2.0f), 1.0f);  // only (0, 0, 0.5) indirect
    EXPECT_FLOAT_EQ(SketchToneMaterial::reshadingAmount(sc, parms, 0.0f, 2.0f), std::sqrt(2.0f));
    parms.diffAmt = 0.0f;
    EXPECT_EQ(SketchToneMaterial::reshadingAmount(sc, parms, 0.0f, 0.0f), 0.0f);
}

}  // namespace
}  // namespace SketchTone_Shader
