// The material's per-sample pattern coordinate called in-process, on a
// sample worked out by hand.
#include <gtest/gtest.h>

#include "halftone_channels.h"
#include "halftone_material.h"
#include "shader_testing/texture_sample.h"

namespace Halftone2_Shader {
namespace {

TEST(HalftoneMaterial, ComputeScreenCoordTurnsTextureCoordinatesAboutTheCellCentre) {
    kv::shader::testing::TextureSample sample(kPacketTexture, 0.25f, 0.75f);
    st_KVpHalftone quarterTurn{};
    quarterTurn.sinAngle = 1.0f;
    float coord[3] = {-1.0f, -1.0f, -1.0f};
    HalftoneMaterial().ComputeScreenCoord(sample.context, quarterTurn, sample.noRays, HalftoneBlock{}, coord);
    EXPECT_NEAR(coord[0], 0.75f, 1e-7);
    EXPECT_NEAR(coord[1], 0.75f, 1e-7);
    EXPECT_EQ(coord[2], 0.0f);
}

}  // namespace
}  // namespace Halftone2_Shader
