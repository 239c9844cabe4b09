/*
 * Holds the shared base of the point materials. readPattern stores a new record's pointer at the
 * block's offset, and shading finds it again through record() for the pattern position.
 * cmt_Cleanup frees the record. RaycastTrace traces a see-through ray from the sample and returns
 * its colour.
 */
#include "point_material.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "point_table.h"

namespace Stipple_Shader {

using namespace kv::shader;

PointMaterial::PointMaterial(const MaterialDesc& desc, std::size_t recordOffset, const PatternPacketPlaces& places)
    : CKvShaderMaterial(desc), m_recordOffset(recordOffset), m_places(places) {}

const ReadRecord* PointMaterial::recordOf(const void* block, std::size_t offset) {
    const ReadRecord* r = nullptr;
    // The pointer is copied out of raw block bytes with memcpy, which works for any alignment of
    // the offset; a null block gives no record.
    if (block) std::memcpy(&r, static_cast<const char*>(block) + offset, sizeof r);
    return r;
}

void PointMaterial::cmt_Cleanup(void* data) {
    // The pointer lives inside the block, so it is freed before the base cleanup releases the
    // block; deleting a null record does nothing.
    delete recordOf(data, m_recordOffset);
    CKvShaderMaterial::cmt_Cleanup(data);
}

CameraLens PointMaterial::readPattern(CKvUser_Attributes& attr, void* block, const CKvUser_Image* image) {
    const CameraLens lens = m_pattern.read(attr);
    // The record is held by a unique_ptr until it is stored, so a throw while filling it frees it;
    // after the memcpy the block owns it until cmt_Cleanup.
    auto record = std::make_unique<ReadRecord>();
    record->frame = m_pattern.frame();
    record->locators = m_pattern.views();
    if (image) record->image.read(*image);
    ReadRecord* held = record.release();
    std::memcpy(static_cast<char*>(block) + m_recordOffset, &held, sizeof held);
    return lens;
}

PatternUV PointMaterial::StipplePatternPosition(const ShadeContext& sample, CKvUser_Raycast1& rays,
                                                const PatternParams& params) const {
    const PatternSample packets =
        PatternSampleOf(sample, m_places.texture, m_places.resolution, m_places.normal, m_places.ray);
    static const CameraFrame kNoCamera;
    const ReadRecord* r = record(sample.block);
    // A block with no record falls back to a default camera frame and no locators.
    if (!r) return PatternCoordinate(params, packets, kNoCamera, nullptr, 0, rays);
    return PatternCoordinate(params, packets, r->frame, r->locators.data(), r->locators.size(), rays);
}

const st_KVpSampleParms& PointMaterial::ParmsOf(const ShadeContext& ctx, unsigned parms) {
    static const st_KVpSampleParms kNone{};
    const auto* p = static_cast<const st_KVpSampleParms*>(ctx.host[parms]);
    return p ? *p : kNone;
}

RaycastTrace PointMaterial::traceThrough(const ShadeContext& ctx, CKvUser_Raycast1& rays, unsigned ray) const {
    return RaycastTrace(rays, m_packets, ctx.vector, static_cast<const st_KVpSampleRay*>(ctx.host[ray]),
                        packetOffset(ray));
}

void RaycastTrace::trace(float rgb[3]) const {
    // Black is written first, so every early return yields black.
    rgb[0] = rgb[1] = rgb[2] = 0.0f;
    if (!m_ray || !m_rays.test()) return;
    const double origin[3] = {m_ray->origin[0], m_ray->origin[1], m_ray->origin[2]};
    vt_IKvUnknown** traced = m_rays.PushVector(m_vector);
    if (!traced) return;
    m_rays.TraceRay(traced, origin, m_ray->dir, KV_RAY_SEETHROUGH);
    if (const auto* back = static_cast<const st_KVpSampleRay*>(m_packets.FastPacket(traced, m_rayOffset)))
        std::memcpy(rgb, back->color, 3 * sizeof(float));
    m_rays.PopVector(m_vector);
}

int32_t ClampPointCount(int32_t n) { return n < 1 ? 1 : (n > kTablePointCount ? kTablePointCount : n); }

int32_t ClampColourMode(int32_t mode) { return mode < 0 ? 0 : (mode > 2 ? 2 : mode); }

}  // namespace Stipple_Shader
