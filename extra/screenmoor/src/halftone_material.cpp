/*
 * Implements the halftone material's per-sample work on top of the shared shader material.
 * readExtra runs once per read: it clamps the block, reads the lens from m_pattern and stores the
 * cell angle's sine and cosine. evaluateExtra completes each per-sample packet. shade takes the
 * sample's packet, or one rebuilt from the block, and gets a pattern coordinate through
 * ComputeScreenCoord. When see-through is on it also gets the colour behind the surface, then
 * hands everything to ShadeHalftone. m_pattern is linked in cmt_LinkChannels and read in
 * readExtra.
 */
#include "halftone_material.h"

#include <cstring>

#include "halftone_channels.h"
#include "halftone_shading.h"
#include "shader/pattern_coords.h"

namespace Halftone2_Shader {

using namespace kv::shader;

namespace {

// The packet the sample would have had without per-sample driving: the
// block's values through the material's packet mapping.
void PacketFromBlock(const MaterialDesc& desc, const HalftoneBlock& b, st_KVpHalftone& p) {
    // Zeroing first leaves every field that no override maps at 0.
    p = st_KVpHalftone{};
    // Each override copies exactly one float from its block offset to its packet offset, so every
    // mapped field must be a float.
    for (const SampleOverride& o : desc.overrides)
        std::memcpy(reinterpret_cast<char*>(&p) + o.packetOffset, reinterpret_cast<const char*>(&b) + o.blockOffset,
                    sizeof(float));
    // Set after the overrides, so these three always come from the block, whatever the mapping
    // holds.
    p.sinAngle = b.sinAngle;
    p.cosAngle = b.cosAngle;
    p.cellOffset = b.cellOffset;
}

// The colour the sample's ray returns when continued through the surface;
// black when the host gives no vector for it.
void SeenBehind(CKvUser_Raycast1& rays, vt_IKvUnknown** vector, const st_KVpSampleRay& ray,
                const CKvUser_PacketService& packets, int rayOffset, float behind[3]) {
    // Cleared first so that the early return below yields black.
    behind[0] = behind[1] = behind[2] = 0.0f;
    vt_IKvUnknown** traced = rays.PushVector(vector);
    // No vector from the host: nothing is traced, and there is nothing to pop.
    if (!traced) return;
    // The trace starts from the sample's own origin and direction, continuing through the surface.
    rays.TraceRay(traced, ray.origin, ray.dir, KV_RAY_SEETHROUGH);
    if (const auto* seen = static_cast<const st_KVpSampleRay*>(packets.FastPacket(traced, rayOffset)))
        std::memcpy(behind, seen->color, sizeof seen->color);
    // Pops only after a successful push, keeping the push and pop paired.
    rays.PopVector(vector);
}

}  // namespace

HalftoneMaterial::HalftoneMaterial() : CKvShaderMaterial(kHalftoneDesc) {}

KvResult HalftoneMaterial::cmt_LinkChannels(vt_IKvUnknown** eval, vt_IKvUnknown** item) {
    // The base links come first; their code is what gets returned, because m_pattern.link reports
    // failure by throwing instead.
    const KvResult rc = CKvShaderMaterial::cmt_LinkChannels(eval, item);
    m_pattern.link(eval, item);  // throws the host's code
    return rc;
}

void HalftoneMaterial::readExtra(CKvUser_Attributes& attr, void* block) {
    auto& b = *static_cast<HalftoneBlock*>(block);
    // Keeps colorMode in 0..2: 3 becomes 2 and -1 becomes 0.
    b.colorMode = b.colorMode < 0 ? 0 : (b.colorMode > 2 ? 2 : b.colorMode);
    // The negated test also catches NaN, which fails every comparison.
    if (!(b.specular >= 0.0f)) b.specular = 0.0f;
    if (!(b.reflection >= 0.0f)) b.reflection = 0.0f;
    // Without a linked camera this gives the lens defaults, focalLen -1 and focusDist 1.
    const CameraLens lens = m_pattern.read(attr);
    b.apertureX = lens.apertureX;
    b.apertureY = lens.apertureY;
    b.focalLen = lens.focalLen;
    b.focusDist = lens.focusDist;
    kv::shader::StoreAngleTerms(b.cellAngle, b.sinAngle, b.cosAngle);
}

void HalftoneMaterial::evaluateExtra(vt_IKvUnknown**, int*, void* packet, const void* block) const {
    auto& p = *static_cast<st_KVpHalftone*>(packet);
    kv::shader::StoreAngleTerms(p.cellAngle, p.sinAngle, p.cosAngle);
    // The cell offset never varies per sample; it always comes from the block.
    p.cellOffset = static_cast<const HalftoneBlock*>(block)->cellOffset;
}

void HalftoneMaterial::ComputeScreenCoord(const ShadeContext& sample, const st_KVpHalftone& own,
                                          CKvUser_Raycast1& rays, const HalftoneBlock& block, float coord[3]) const {
    const PatternParams params =
        PatternParamsFrom(own, own.sinAngle, own.cosAngle, block.screenCoords, block.screenMode);
    const PatternSample packets = PatternSampleOf(sample, kPacketTexture, kPacketResolution, kPacketNormal, kPacketRay);
    // With sinAngle 1 and cosAngle 0, texture (0.25, 0.75) comes out as (0.75, 0.75), a quarter
    // turn about (0.5, 0.5).
    const PatternUV at = PatternCoordinate(params, packets, m_pattern, rays);
    coord[0] = at.u;
    coord[1] = at.v;
    coord[2] = 0.0f;
}

void HalftoneMaterial::shade(const ShadeContext& ctx) const {
    const auto& b = *static_cast<const HalftoneBlock*>(ctx.block);
    st_KVpHalftone local;
    const st_KVpHalftone* p = static_cast<const st_KVpHalftone*>(ctx.packet);
    if (!p) {  // a vector without the material's packet shades from the read values
        PacketFromBlock(m_desc, b, local);
        p = &local;
    }
    CKvUser_Raycast1 rays(ctx.rayObj);
    // May be null when the vector carries no ray packet; see-through is skipped then.
    const auto* ray = static_cast<const st_KVpSampleRay*>(ctx.host[kPacketRay]);

    float coord[3];
    ComputeScreenCoord(ctx, *p, rays, b, coord);

    HalftoneSample s;
    s.u = coord[0];
    s.v = coord[1];
    s.parms = static_cast<const st_KVpSampleParms*>(ctx.host[kPacketParms]);
    float behind[3];
    // Traces only for a positive seeThrough and a present ray; otherwise s.behind is left as
    // HalftoneSample has it.
    if (p->seeThrough > 0.0f && ray) {
        // behind lives until the end of shade, so s.behind stays valid through ShadeHalftone.
        SeenBehind(rays, ctx.vector, *ray, m_packets, packetOffset(kPacketRay), behind);
        s.behind = behind;
    }
    ShadeHalftone(*p, b, s, *ctx.sc, *ctx.out);
}

}  // namespace Halftone2_Shader
