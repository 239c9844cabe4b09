/*
 * Shades one sketch-tone sample. The light is turned into a tone level, and the sample's place
 * within a tile is thresholded against that level. The threshold reads the sketch map's luminance,
 * a replacement level, or a radial dot, and chooses between a covered and an open colour.
 * Reflection and specular are drawn as further spots in the same way. ShadeSketchTone overwrites
 * sc.diff, zeroes sc.refl when reflection is drawn, and writes out.color.
 */
#include "sketch_tone.h"

#include <cmath>

#include "shader/popup_lists.h"
#include "shader/shading_math.h"
#include "shader/tone_ratio.h"
#include "sketch_material.h"

namespace SketchTone_Shader {
namespace {

using kv::shader::clamp01;
using kv::shader::TilingCoordinate;

// a + (b - a) t in double, rounded to float.
float mix(float a, float b, float t) { return static_cast<float>(a + (double(b) - a) * t); }

struct Rgb {
    float c[3];
};
Rgb mix(const Rgb& a, const Rgb& b, float t) {
    return {{mix(a.c[0], b.c[0], t), mix(a.c[1], b.c[1], t), mix(a.c[2], b.c[2], t)}};
}
Rgb rgb(const float* v) { return {{v[0], v[1], v[2]}}; }

// Zeroed parameters give black base, reflection and specular colours when the host has no parms
// packet.
const st_KVpSampleParms kNoParms{};

}  // namespace

float TileFraction(float coord, float tiles, float offset) {
    // For example, coord 0.3 with 4 tiles and offset 0.1 gives 1.3 before the in-tile fraction is
    // taken.
    return kv::shader::PlaceInTile(static_cast<float>(double(coord) * tiles + offset)).fraction;
}

float RenderTileSpot(const SketchToneBlock& b, const st_KVpSketchTone& p, const SketchMapImage* map, float fu,
                     float fv, float level) {
    // The replacement level ignores both the map and the position.
    if (b.replaceSketchMap) return p.sketchMapLevel > level ? 1.0f : 0.0f;
    if (map && map->width > 0 && map->height > 0) {
        // Column and row of the in-tile position, never past the last; a
        // position that is not finite reads the first.
        auto index = [](float f, uint32_t size) -> uint32_t {
            if (!std::isfinite(f)) return 0;
            // For example, f = -0.25 with size 1024: -0.25 - (-1) = 0.75, so the column is 768. A
            // fraction rounding up to 1.0 gives `size`, which is clamped to the last column.
            const double cell = std::trunc(std::fabs(double(f) - std::floor(double(f))) * size);
            return cell >= double(size - 1) ? size - 1 : static_cast<uint32_t>(cell);
        };
        float rgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        map->Pixel(index(fu, map->width), index(fv, map->height), rgba);
        return kv::shader::luminance(rgba) > level ? 1.0f : 0.0f;
    }
    // The radial dot measures distance from the tile centre, scaled so a corner is about 1. Within
    // 0.1 below the level it ramps: with level 0.5 and d 0.45 it gives (0.1 - 0.05) * 10 = 0.5.
    const double du = double(fu) - 0.5, dv = double(fv) - 0.5;
    const double d = std::sqrt(du * du + dv * dv) * 1.414213562;
    if (d > level) return 1.0f;
    if (d > double(level) - 0.1) return static_cast<float>((0.1 - (double(level) - d)) * 10.0);
    return 0.0f;
}

void ShadeSketchTone(const st_KVpSketchTone& p, const SketchToneBlock& b, const SketchMapImage* map,
                     const SketchSample& s, st_KVpShadeComponents& sc, st_KVpShadeOutput& out) {
    const st_KVpSampleParms& parms = s.parms ? *s.parms : kNoParms;
    const float ratio = SketchToneMaterial::reshadingAmount(sc, parms, clamp01(p.shadows), p.indirectLight);
    const float level = kv::shader::toneLevel(ratio, {p.replaceShading, p.shadingLevel, p.brightness, p.contrast});
    const bool screen = b.screenCoords != 0;
    const float fu = TileFraction(TilingCoordinate(s.u, screen), p.tiles, p.tileOffset);
    const float fv = TileFraction(TilingCoordinate(s.v, screen), p.tiles, p.tileOffset);
    // c0 = 0 picks the covered colour and 1 the open one, through the mix at the end.
    const float c0 = RenderTileSpot(b, p, map, fu, fv, level);

    const Rgb pattern = rgb(p.patColor);
    Rgb base;
    for (int c = 0; c < 3; ++c) base.c[c] = parms.diffCol[c] * parms.diffAmt;
    const bool through = s.traced && p.seeThrough > 0.0f;
    Rgb paper = base, patternSeen = pattern, patternOver = base;
    if (through) {
        const float st = p.seeThrough < 1.0f ? p.seeThrough : 1.0f;
        const Rgb traced = rgb(s.traced);
        // With st = 0.3 the paper is 70% base and 30% traced.
        paper = mix(base, traced, st);
        patternOver = mix(base, pattern, p.patAlpha);
        patternSeen = mix(patternOver, traced, st);
    }
    Rgb covered, open = patternSeen;
    // Ink lays the pattern over the paper where covered. The other modes keep the pattern seen as
    // the open colour.
    switch (b.colorMode) {
        case kv::shader::kColorInk:
            covered = mix(paper, pattern, p.patAlpha);
            open = paper;
            break;
        case kv::shader::kColorCrayon: covered = base; break;
        case kv::shader::kColorScratch: covered = rgb(sc.diff); break;
        default: covered = through ? patternOver : base; break;
    }
    Rgb result = mix(covered, open, c0);

    if (p.reflection > 0.0f) {
        const float lr = p.reflection * kv::shader::lengthRatio(sc.refl, parms.reflCol);
        const float c1 = RenderTileSpot(b, p, map, fu, fv, lr);
        // Where c1 is 0, the reflection colour blended over the open colour shows. sc.refl is then
        // zeroed so the output does not add it again.
        result = mix(mix(open, rgb(parms.reflCol), p.patAlpha), result, c1);
        sc.refl[0] = sc.refl[1] = sc.refl[2] = 0.0f;
    }
    if (p.specular > 0.0f) {
        float q = kv::shader::lengthRatio(sc.spec, parms.specCol);
        if (p.replaceSpecular > 0.0f)
            q = static_cast<float>(double(q) * (1.0 - p.replaceSpecular) +
                                   double(p.replaceSpecular) * clamp01(p.specularLevel));
        const float c2 = RenderTileSpot(b, p, map, fu, fv, p.specular * q);
        result = mix(mix(open, rgb(parms.specCol), p.patAlpha), result, c2);
    }

    // The host's specular is drawn as spots above and never added.
    for (int c = 0; c < 3; ++c) {
        // sc.diff carries the drawn colour back to the caller. Reflection is zero here when it was
        // drawn as spots.
        sc.diff[c] = result.c[c];
        out.color[c] = result.c[c] + sc.refl[c] + sc.tran[c] + sc.subs[c] + sc.lumi[c];
    }
}

}  // namespace SketchTone_Shader
