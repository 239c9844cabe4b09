/*
 * Links, reads and shades the sketch-tone material for the host, and hands each sample to
 * ShadeSketchTone. cmt_LinkChannels resets the clip state, then registers the first linked clip's
 * "imageStack" channel and the pattern links. readExtra must therefore come after linking, because
 * it needs m_clipLinked and the evaluation index to render the clip's filter into m_map. shade
 * works out the pattern coordinate, traces a see-through ray when the packet asks for one, and
 * passes the map to ShadeSketchTone. The map is shared by every sample and only rebuilt on a read.
 */
#include "sketch_material.h"

#include "shader/pattern_coords.h"
#include "sketch_channels.h"

namespace SketchTone_Shader {

using namespace kv::shader;

void SketchMapLookup::Pixel(uint32_t x, uint32_t y, float rgba[4]) const {
    // A missing image leaves the pixel (0, 0, 0, 0), which RenderTileSpot reads as zero luminance.
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
    if (vt_IKvImage** img = image.ptr()) (*img)->GetPixel(img, x, y, KV_IMAGE_RGBA_FP, rgba);
}

void SketchMapLookup::UpdateSize() {
    // Zero start values stand when the image gives no size, so RenderTileSpot falls back to the
    // radial dot.
    unsigned w = 0, h = 0;
    image.Size(&w, &h);
    width = w;
    height = h;
}

SketchToneMaterial::SketchToneMaterial() : CKvShaderMaterial(kSketchToneDesc) {}

KvResult SketchToneMaterial::cmt_LinkChannels(vt_IKvUnknown** eval, vt_IKvUnknown** item) {
    // The reset comes before the base link so that a failed link, or a relink without a clip,
    // leaves no stale clip for readExtra to render.
    m_clipLinked = false;
    m_imageStack = {kUnlinked, kUnlinked};
    const KvResult rc = CKvShaderMaterial::cmt_LinkChannels(eval, item);
    if (KV_FAILED(rc)) return rc;
    CKvUser_Evaluation evaluation(eval);
    if (FindLinkedClip(item, m_clip)) {
        const int index = m_clip.ChannelLookup("imageStack");
        // A clip without an "imageStack" channel gives kUnlinked, and that value is still passed
        // to AddChan.
        m_imageStack.index = index < 0 ? kUnlinked : static_cast<uint32_t>(index);
        m_imageStack.evalIndex = evaluation.AddChan(m_clip, m_imageStack.index);  // throws the host's code
        m_clipLinked = true;
    }
    // The pattern links are made whether or not a clip was found.
    m_pattern.link(eval, item);
    return KV_OK;
}

void SketchToneMaterial::readExtra(CKvUser_Attributes& attr, void* blockData) {
    auto& b = *static_cast<SketchToneBlock*>(blockData);
    // Without a linked clip the map is left as it was.
    if (m_clipLinked) BuildSketchMap(attr);
    const CameraLens lens = m_pattern.read(attr);
    b.focusDist = lens.focusDist;
    b.apertureX = lens.apertureX;
    b.apertureY = lens.apertureY;
    b.focalLen = lens.focalLen;
    SetAngleTerms(b.packet);
}

// Renders the clip's image filter into the square sketch map inside a
// progress monitor. A value that is no filter keeps the previous map; a
// filter that gives no image leaves none.
void SketchToneMaterial::BuildSketchMap(CKvUser_Attributes& attr) {
    void* obj = nullptr;
    CKvUser_ImageFilter filter;
    if (KV_FAILED(attr.Value(m_imageStack.evalIndex, &obj)) || !filter.take(obj)) return;
    CKvUser_Monitor monitor;
    // The monitor is released only if this call opened it.
    const bool opened = m_dialogs.MonitorAllocate("Sketchtone Image", monitor);
    // Clearing first means a filter that produces nothing leaves UpdateSize to record 0 x 0.
    m_map.image.clear();
    filter.Generate(kSketchMapSize, kSketchMapSize, monitor, m_map.image);
    m_map.UpdateSize();
    if (opened) m_dialogs.MonitorRelease();
}

void SketchToneMaterial::evaluateExtra(vt_IKvUnknown**, int*, void* packet, const void* blockData) const {
    auto& p = *static_cast<st_KVpSketchTone*>(packet);
    SetAngleTerms(p);
    // The tile offset does not vary per sample; "sketchTileOffset" moves it.
    p.tileOffset = static_cast<const SketchToneBlock*>(blockData)->packet.tileOffset;
}

void SketchToneMaterial::TraceThrough(const ShadeContext& ctx, CKvUser_Raycast1& rays, const st_KVpSampleRay& ray,
                                      float color[3]) const {
    color[0] = color[1] = color[2] = 0.0f;
    // A null nested vector leaves the colour black, and there is no Pop to pair.
    vt_IKvUnknown** nested = rays.PushVector(ctx.vector);
    if (!nested) return;
    const double origin[3] = {ray.origin[0], ray.origin[1], ray.origin[2]};
    const float dir[3] = {ray.dir[0], ray.dir[1], ray.dir[2]};
    rays.TraceRay(nested, origin, dir, KV_RAY_SEETHROUGH);
    // A nested vector without a ray packet also leaves black.
    if (const auto* seen = static_cast<const st_KVpSampleRay*>(m_packets.FastPacket(nested, packetOffset(kPacketRay))))
        for (int c = 0; c < 3; ++c) color[c] = seen->color[c];
    rays.PopVector(ctx.vector);
}

void SketchToneMaterial::ComputeUV(const ShadeContext& sample, const st_KVpSketchTone& own, CKvUser_Raycast1& rays,
                                   const SketchToneBlock& block, float uv[3]) const {
    // Any nonzero screenCoords switches to screen-based coordinates.
    const PatternParams params =
        PatternParamsFrom(own, own.sine, own.cosine, block.screenCoords != 0, block.screenMode);
    const PatternSample packets = PatternSampleOf(sample, kPacketTexture, kPacketResolution, kPacketNormal, kPacketRay);
    const PatternUV at = PatternCoordinate(params, packets, m_pattern, rays);
    uv[0] = at.u;
    uv[1] = at.v;
    uv[2] = 0.0f;
}

void SketchToneMaterial::shade(const ShadeContext& ctx) const {
    if (!ctx.packet) return;
    const auto& p = *static_cast<const st_KVpSketchTone*>(ctx.packet);
    const auto& b = *static_cast<const SketchToneBlock*>(ctx.block);
    const auto* ray = static_cast<const st_KVpSampleRay*>(ctx.host[kPacketRay]);
    CKvUser_Raycast1 rays(ctx.rayObj);

    float uv[3];
    ComputeUV(ctx, p, rays, b, uv);

    // Without its ray the sample has nothing to see through.
    float traced[3];
    // `traced` is filled only in this case, so a null pointer is passed otherwise and the
    // uninitialised array is never read.
    const bool through = p.seeThrough > 0.0f && ray;
    if (through) TraceThrough(ctx, rays, *ray, traced);

    // The host's parms packet may be null; ShadeSketchTone then uses zeroed parameters.
    SketchSample s{static_cast<const st_KVpSampleParms*>(ctx.host[kPacketParms]), uv[0], uv[1],
                   through ? traced : nullptr};
    ShadeSketchTone(p, b, &m_map, s, *ctx.sc, *ctx.out);
}

}  // namespace SketchTone_Shader
