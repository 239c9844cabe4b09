/*
 * Maps a sample's position into the square around one table point and stamps the dab picture
 * there. StampCoordinates turns the position into unit-square coordinates. StampDab then turns
 * them by the dab's angle and reads the pixel under them. It blends the sample's colour toward the
 * paint by that pixel's coverage and returns the coverage.
 */
#include "dab_stamp.h"

#include <cmath>

#include "float_range.h"
#include "point_search.h"
#include "shader/shading_math.h"

namespace Stipple_Shader {

void StampCoordinates(int32_t index, float limit, float x, float y, float* s, float* t) {
    float px = 0.0f, py = 0.0f;
    GetTablePoint(index, &px, &py);
    const float a = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    const float b = y < 0.0f ? 0.0f : (y > 1.0f ? 1.0f : y);
    // r is half the square's width, and s = (dx + r) / 2r maps [-r, r] onto [0, 1]. With limit
    // 0.01, r is 0.1, so dx 0.07 gives s 0.85.
    const float r = std::sqrt(limit);
    float dx = a - px;
    float dy = b - py;
    // The offset to the point is wrapped into [-0.5, 0.5] so that the copy across the tile edge
    // counts: point 0.95 and x 0.02 give -0.93, then 0.07.
    dx -= std::round(dx);
    dy -= std::round(dy);
    *s = (dx + r) / (2.0f * r);
    *t = (dy + r) / (2.0f * r);
}

float StampDab(const DabPicture& picture, const DabPacketData& p, int32_t index, float x, float y, float sine,
               float cosine, float result[3], const float dabColour[3]) {
    float s = 0.0f, t = 0.0f;
    StampCoordinates(index, DotLimit(p.pointNum, p.pointRadius), x, y, &s, &t);
    // Without a picture the dab is a plain black square: result becomes 0 inside and 1 outside,
    // and the coverage returned is 1 or 0.
    if (picture.empty()) {
        const bool inside = s * 64.0f >= 0.0f && s * 64.0f < 64.0f && t * 64.0f >= 0.0f && t * 64.0f < 64.0f;
        const float paint = inside ? 0.0f : 1.0f;
        result[0] = result[1] = result[2] = paint;
        return inside ? 1.0f : 0.0f;
    }
    // Turns the coordinates about the square's centre; a zero angle (sine 0, cosine 1) skips the
    // turn.
    if (sine != 0.0f || cosine != 1.0f) {
        const float s0 = s - 0.5f, t0 = t - 0.5f;
        s = cosine * s0 + sine * t0 + 0.5f;
        t = cosine * t0 - sine * s0 + 0.5f;
    }
    const uint32_t w = picture.width, h = picture.height;
    const float px = s * static_cast<float>(w);
    // Rows count from the top, so t near 1 reads row 0.
    const float py = static_cast<float>(static_cast<double>(h) * (1.0 - static_cast<double>(t)));
    // Written so that a position that is not a number falls outside too; inside,
    // the column and row are the floors, below the picture's size.
    if (!(px >= 0.0f && px < static_cast<float>(w) && py >= 0.0f && py < static_cast<float>(h))) return 0.0f;
    const auto column = static_cast<uint32_t>(std::fmin(static_cast<float>(w - 1), px));
    const auto row = static_cast<uint32_t>(std::fmin(static_cast<float>(h - 1), py));
    float rgba[4];
    picture.pixel(column, row, rgba);
    if (p.imageInvert)
        for (int c = 0; c < 3; ++c) rgba[c] = 1.0f - rgba[c];
    const float k = p.useAlpha ? rgba[3] : kv::shader::luminance(rgba);
    for (int c = 0; c < 3; ++c) {
        // Without useColor the pixel keeps its own colour, moved by the dab colour's difference
        // from the packet colour.
        const float paint = p.useColor ? dabColour[c] : AddWithoutOverflow(rgba[c], dabColour[c] - p.colour[c]);
        result[c] = LerpWithoutOverflow(result[c], paint, k);
    }
    return k;
}

}  // namespace Stipple_Shader
