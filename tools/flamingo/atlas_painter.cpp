#include "atlas_painter.hpp"

#include "atlas_layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace flamingo {

namespace {

std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

Rgb shade(Rgb c, int delta) { return {channel(c.r + delta), channel(c.g + delta), channel(c.b + delta)}; }

Rgb mix(Rgb a, Rgb b, double f) {
    return {channel(a.r + (b.r - a.r) * f), channel(a.g + (b.g - a.g) * f), channel(a.b + (b.b - a.b) * f)};
}

// Integer hash so the fleck is the same on every machine and every run.
std::uint32_t hash(int column, int row, std::uint32_t salt) {
    std::uint32_t h = static_cast<std::uint32_t>(column) * 0x8da6b343u ^ static_cast<std::uint32_t>(row) * 0xd8163841u ^
                      salt * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// Calls paint(s, t, column, row) for every texel of the region; s and t are
// the texel's position in the coordinates of region_uv.
template <class Paint>
void fill(Image& image, Region r, Paint paint) {
    for (int row = r.top; row <= r.bottom; ++row) {
        for (int column = r.left; column <= r.right; ++column) {
            double const s = static_cast<double>(column - r.left) / (r.right - r.left);
            double const t = static_cast<double>(row - r.top) / (r.bottom - r.top);
            image.set_opaque(column, row, paint(s, t, column - r.left, row - r.top));
        }
    }
}

int sector_of(double s, int sectors) { return std::min(static_cast<int>(s * sectors), sectors - 1); }

double within_sector(double s, int sectors) { return s * sectors - sector_of(s, sectors); }

constexpr Rgb pale_pink{236, 170, 198};
constexpr Rgb coral{234, 108, 136};
constexpr Rgb feather_black{32, 27, 31};
constexpr Rgb leg_top{202, 110, 140};
constexpr Rgb leg_bottom{170, 86, 112};
constexpr Rgb joint{148, 72, 96};
constexpr Rgb beak_pale{238, 216, 214};
constexpr Rgb eye_iris{238, 204, 70};
constexpr Rgb eye_pupil{18, 16, 18};

// Scattered single feathers a shade lighter or darker than their ground.
Rgb fleck(Rgb ground, int column, int row, std::uint32_t salt) {
    std::uint32_t const h = hash(column, row, salt);
    if (h % 9 != 0) {
        return ground;
    }
    constexpr int steps[] = {-10, -5, 5, 10};
    return shade(ground, steps[(h >> 8) % 4]);
}

Rgb body_texel(double s, double t, int column, int row) {
    // Sector 5 is the underside (the body's up axis is +y); it is paler.
    int const sector = sector_of(s, 8);
    Rgb ground = plumage_pink;
    if (sector == 5) {
        ground = pale_pink;
    } else if (sector == 4 || sector == 6) {
        ground = mix(plumage_pink, pale_pink, 0.5);
    }
    // Scalloped rows of contour feathers.
    int const bend = (column % 6 == 0 || column % 6 == 5) ? 1 : 0;
    if ((row + bend) % 6 == 5 && t > 0.05 && t < 0.95) {
        return shade(ground, -9);
    }
    return fleck(ground, column, row, 1);
}

Rgb neck_texel(double, double t, int column, int row) {
    // Slightly deeper at the base, brighter towards the head.
    Rgb const ground = t < 0.25 ? shade(plumage_pink, -6) : plumage_pink;
    if (row % 5 == 4 && hash(column, row, 2) % 3 == 0) {
        return shade(ground, -5);
    }
    return fleck(ground, column, row, 3);
}

Rgb head_texel(double s, double t, int column, int row) {
    // Sectors 1 and 3 are the cheeks; s inside sector 1 runs top to bottom,
    // inside sector 3 bottom to top. The eye sits high, towards the beak.
    int const sector = sector_of(s, 4);
    double const across = within_sector(s, 4);
    Rgb ground = shade(plumage_pink, 6);
    if (t > 0.82) {
        ground = mix(ground, beak_pale, (t - 0.82) / 0.18 * 0.8); // bare face by the beak
    }
    if (sector == 1 || sector == 3) {
        double const eye_across = sector == 1 ? 0.34 : 0.66;
        double const dx = (across - eye_across) * 8.0;
        double const dy = (t - 0.6) * 11.0;
        double const d = std::sqrt(dx * dx + dy * dy);
        if (d < 0.8) {
            return eye_pupil;
        }
        if (d < 1.7) {
            return eye_iris;
        }
    }
    return fleck(ground, column, row, 4);
}

Rgb beak_base_texel(double, double t, int column, int row) {
    return fleck(mix(beak_pale, Rgb{226, 186, 192}, t), column, row, 5);
}

Rgb beak_tip_texel(double, double t, int, int) {
    // The bend is where the pale base turns black.
    if (t < 0.22) {
        return mix(Rgb{226, 186, 192}, feather_black, t / 0.22);
    }
    return mix(feather_black, Rgb{20, 18, 20}, (t - 0.22) / 0.78);
}

Rgb wing_texel(double s, double t, int column, int row) {
    // Coverts in overlapping rows, black flight feathers at the rear.
    double const across = within_sector(s, 4);
    if (t > 0.72) {
        bool const edge = column % 3 == 0;
        return edge ? mix(feather_black, Rgb{70, 60, 66}, t) : shade(feather_black, (row % 4) - 2);
    }
    // Coral along each face's middle, pink towards its edges, in a few bands.
    double const band = std::round((0.5 + 0.5 * std::cos(across * 6.2832)) * 12.0) / 12.0;
    Rgb const ground = mix(coral, plumage_pink, band);
    if (row % 4 == 3) {
        return shade(ground, -14);
    }
    if (row % 4 == 0) {
        return shade(ground, 10);
    }
    return fleck(ground, column, row, 6);
}

Rgb tail_texel(double, double t, int column, int) {
    if (t > 0.75) {
        return mix(feather_black, Rgb{80, 56, 68}, (t - 0.75) * 2.0);
    }
    Rgb const ground = mix(Rgb{212, 112, 152}, coral, t);
    return column % 4 == 0 ? shade(ground, -10) : ground;
}

Rgb leg_texel(Rgb from, Rgb to, double t, int row, bool knee_at_end) {
    // Darker towards the foot, with the joint a band of its own; the top of
    // the upper leg is still feathered.
    if (knee_at_end ? t > 0.93 : t < 0.07) {
        return joint;
    }
    if (knee_at_end && t < 0.06) {
        return plumage_pink;
    }
    Rgb const c = mix(from, to, t);
    return row % 7 == 3 ? shade(c, -6) : c;
}

Rgb foot_texel(double s, double t, int, int) {
    Rgb const c = mix(leg_bottom, joint, t);
    // Toes: darker lines splayed across the front half.
    double const across = within_sector(s, 4);
    if (t > 0.5 && std::fmod(across * 3.0, 1.0) < 0.2) {
        return shade(c, -16);
    }
    return c;
}

} // namespace

Image paint_atlas() {
    Image image{atlas_size, atlas_size};
    fill(image, atlas::body_sides, body_texel);
    fill(image, atlas::neck_sides, neck_texel);
    fill(image, atlas::head_sides, head_texel);
    fill(image, atlas::beak_base_sides, beak_base_texel);
    fill(image, atlas::beak_tip_sides, beak_tip_texel);
    fill(image, atlas::wing_sides, wing_texel);
    fill(image, atlas::tail_sides, tail_texel);
    Rgb const knee_colour = mix(leg_top, leg_bottom, 0.45);
    fill(image, atlas::upper_leg_sides,
         [&](double, double t, int, int row) { return leg_texel(leg_top, knee_colour, t, row, true); });
    fill(image, atlas::lower_leg_sides,
         [&](double, double t, int, int row) { return leg_texel(knee_colour, leg_bottom, t, row, false); });
    fill(image, atlas::foot_sides, foot_texel);

    auto const solid = [&](Region r, Rgb c) { fill(image, r, [c](double, double, int, int) { return c; }); };
    solid(atlas::body_caps, plumage_pink);
    solid(atlas::neck_caps, plumage_pink);
    solid(atlas::head_caps, shade(plumage_pink, 6));
    solid(atlas::beak_base_caps, beak_pale);
    solid(atlas::beak_tip_caps, feather_black);
    solid(atlas::wing_caps, coral);
    solid(atlas::tail_caps, feather_black);
    solid(atlas::leg_caps, joint);
    solid(atlas::foot_caps, joint);
    return image;
}

} // namespace flamingo
