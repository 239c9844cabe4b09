// Per-sample shading of the sketch-tone material allocates nothing: this
// binary replaces the global operator new and counts the calls made while
// armed, by the host and the loaded plug-in alike.
#include "sketch_road.h"
#include "testing/alloc_counter.h"
#include "testing/host_sample.h"

namespace SketchTone_Shader::test {
namespace {

// Three roads share one host session: texture coordinates with a clip, a driver and a layer, then
// z-scale with colour mode 1, then screen mode linked to both locators.
TEST_F(SketchRoadTest, PerSampleShadingAllocatesNothing) {
    KVT_SKIP_UNLESS_PLUGIN_ALLOCATIONS_COUNTED();
    kvh::Scene& scene = Scene();
    // The locators and the clip are created here because the roads' links below name them.
    ASSERT_TRUE(scene.CreateCamera("cam", 0.05, 0.05, 0.025, 5.0, kvh::Mat4()));
    ASSERT_TRUE(scene.CreateLocator("a", kvh::Mat4::Translation(1.0, 0.5, 5.0)));
    ASSERT_TRUE(scene.CreateLocator("b", kvh::Mat4::Translation(-1.0, 0.0, 8.0)));
    ASSERT_TRUE(scene.CreateClip("clip", kvh::ProceduralHatching(64, 64)));
    kvh::Pattern ramp;
    ramp.type = kvh::Pattern::Type::RampU;
    ramp.b[0] = 1.0f;
    std::vector<kvh::MaterialRoad*> roads;
    kvh::MaterialRoad::Options texture;
    texture.values = {{"screenCoords", 0.0}, {"reflection", 0.5}, {"specular", 0.5}, {"seeThrough", 0.4}};
    texture.links = {"clip"};
    texture.drivers = {{"sketchAngle", ramp, 0}};
    texture.layers = {{"sketchTileOffset", 1.0f, ramp}};
    roads.push_back(Road(texture));
    roads.push_back(Road({{"zScale", 0.05}, {"colorMode", 1.0}}));
    roads.push_back(Road({{"screenMode", 1.0}, {"sfReflection", 0.5}, {"sfForeshort", 1.0}, {"colorMode", 2.0}},
                         {"a", "b"}));
    // A null road would crash at Shade inside the armed loop, so each one is checked first.
    for (kvh::MaterialRoad* r : roads) ASSERT_TRUE(r);

    FixedRays hooks;
    hooks.normal[0] = 0.3f;
    // Every ray the roads trace goes through hooks, and hooks.traces counts them.
    const kvt::OwnedRays rays(&hooks);
    // Built before the counter is armed, so the pool's own setup is never counted.
    kvh::VectorPool pool(host_.session->Layout());
    kvt::AllocationCounter counter;
    float sum = 0.0f;
    // 1500 samples cover 40 columns and 38 rows. For example, i = 83 is pixel (3, 2), with u
    // 0.075, v 0.05, dist 4 and road 2.
    for (int i = 0; i < 1500; ++i) {
        kvh::SampleVector& v = pool.BeginSample(i % 40, i / 40, 0.25f, 0.75f, 0);
        const kvt::HostPackets p = kvt::FacingSample(v);
        p.ray->dist = 2.0f + float(i % 9);
        *v.Packet<st_KVpCameraResolution>(kvh::HostPacket::CameraResolution) = {40, 40};
        auto* tex = v.Packet<st_KVpTextureInput>(kvh::HostPacket::TextureInput);
        // Matches the 40 by 40 resolution set above, keeping u and v in [0, 1).
        tex->u = float(i % 40) / 40.0f;
        tex->v = float(i / 40) / 40.0f;
        for (float& c : p.parms->specCol) c = 0.5f;
        for (float& c : p.parms->reflCol) c = 0.5f;
        st_KVpShadeComponents sc{};
        for (int c = 0; c < 3; ++c) {
            // Diffuse light steps through 0, 0.1 and so on up to 1.0, a cycle of 11.
            sc.diffLit[c] = sc.diffUnshad[c] = float(i % 11) / 10.0f;
            sc.spec[c] = sc.refl[c] = 0.2f;
        }
        st_KVpShadeOutput out{};
        // The roads take turns in order, so each shades 500 samples.
        roads[size_t(i) % roads.size()]->Shade(v, rays.ptr(), sc, out);
        sum += out.color[0];
    }
    EXPECT_EQ(counter.count(), 0);
    // A positive red sum shows that shading ran and wrote colour.
    EXPECT_GT(sum, 0.0f);
    // At least one trace shows the see-through path was exercised.
    EXPECT_GT(hooks.traces, 0);
}

}  // namespace
}  // namespace SketchTone_Shader::test
