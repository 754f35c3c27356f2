/*
 * Paints the scene straight into palette indexes and fixes the colour map that gives them meaning.
 * drawBackdrop first takes all its ramps from one PaletteBuilder, then gives every pixel a first
 * colour by testing the nearest layer before the farther ones. Sun rays, tree and flowers then
 * overwrite parts of that, so their order decides what covers what. Most areas work out a
 * brightness from 0 to 1, which shade turns into one of two neighbouring ramp entries by the
 * pixel's place in the dither matrix. The colour map is read out last, once no more indexes will
 * be taken.
 */
#include "Backdrop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "sim/GraphColours.h"

namespace {

using foodweb::kGraphSeriesIndexes;

// tools/MakeIcons.cpp cuts its square with its own 320 and 200, so a change of size here has to be
// made there too.
constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    double r, g, b;
};

// Straight blend per component: t = 0 gives a, t = 1 gives b.
Rgb mix(const Rgb& a, const Rgb& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Palette indexes with a fixed meaning for the rest of the program.
struct FixedColour {
    int index;
    Rgb colour;
};
// These entries are set before any ramp is made and are skipped when indexes are handed out, so no
// shade can overwrite them. Each further entry leaves one index less for the ramps.
constexpr FixedColour kFixedColours[] = {
    {0, {0, 0, 0}},          // text background
    {15, {255, 255, 255}},   // text
    {kGraphSeriesIndexes[0], {255, 226, 64}},   // sunlight: warm yellow
    {kGraphSeriesIndexes[1], {72, 224, 72}},    // Grass: fresh green
    {kGraphSeriesIndexes[2], {150, 170, 255}},  // Rabbit: periwinkle blue
    {kGraphSeriesIndexes[3], {255, 96, 40}},    // Fox: orange red
    {kGraphSeriesIndexes[4], {232, 88, 232}},   // species 3: magenta
};

bool isFixed(int index) {
    return std::any_of(std::begin(kFixedColours), std::end(kFixedColours), [&](const FixedColour& f) { return f.index == index; });
}

// A run of palette indexes holding shades from dark to light.
struct Ramp {
    // Not always consecutive, as fixed indexes are skipped: a ramp running past 14 leaves out 15.
    // Step through this list rather than adding to the first index.
    std::vector<int> indexes;
};

// Hands out palette indexes in rising order and never takes one back, so the order of the ramp
// calls decides which index holds which shade. Every index below next_ is either taken or fixed.
class PaletteBuilder {
public:
    PaletteBuilder() {
        for (const FixedColour& fixed : kFixedColours) {
            colours_[static_cast<std::size_t>(fixed.index)] = fixed.colour;
        }
    }

    // A ramp of `count` shades through the given colour stops.
    Ramp ramp(int count, std::initializer_list<Rgb> stops) {
        const std::vector<Rgb> points(stops);
        Ramp ramp;
        for (int i = 0; i < count; ++i) {
            // Place along the stops, from 0 to the number of stops less one. It needs a count of
            // at least 2, since count - 1 divides, and at least two stops.
            const double t = static_cast<double>(i) / (count - 1) * static_cast<double>(points.size() - 1);
            // The cap lets the last shade land exactly on the last stop. With 56 shades over 4
            // stops, i = 55 gives t = 3; the segment is held at 2 and the blend runs its full
            // length to stop 3.
            const std::size_t segment = std::min(static_cast<std::size_t>(t), points.size() - 2);
            const int index = takeIndex();
            colours_[static_cast<std::size_t>(index)] = mix(points[segment], points[segment + 1], t - static_cast<double>(segment));
            ramp.indexes.push_back(index);
        }
        return ramp;
    }

    // A ramp cannot have just one shade, so this takes two indexes of the same colour and returns
    // the first. Each call therefore uses up two palette entries.
    int single(const Rgb& colour) { return ramp(2, {colour, colour}).indexes[0]; }

    // The colour map; indexes no ramp took get a grey scale.
    std::vector<std::uint8_t> colourMap() {
        // Starts at the first index not handed out, so call this after the last ramp; a later ramp
        // would be missing from the map already returned. Each leftover index becomes the grey of
        // its own value, for example 240 gives 240, 240, 240.
        for (int index = next_; index < 256; ++index) {
            if (!isFixed(index)) {
                const double grey = 255.0 * index / 255.0;
                colours_[static_cast<std::size_t>(index)] = {grey, grey, grey};
            }
        }
        std::vector<std::uint8_t> map;
        for (const Rgb& c : colours_) {
            for (const double component : {c.r, c.g, c.b}) {
                map.push_back(static_cast<std::uint8_t>(std::clamp(std::lround(component), 0L, 255L)));
            }
        }
        return map;
    }

private:
    int takeIndex() {
        while (isFixed(next_)) {
            ++next_;
        }
        // The seven fixed entries leave at least 249 indexes, of which the drawing takes 222: 212
        // for the ramps and 10 for the five single colours. A larger ramp has to fit in what
        // remains.
        if (next_ > 255) {
            throw std::runtime_error("palette full");
        }
        return next_++;
    }

    std::array<Rgb, 256> colours_{};
    int next_ = 1;
};

// 8x8 ordered dither thresholds in (0, 1).
double bayer(int x, int y) {
    static constexpr int kMatrix[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
        {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
    };
    return (kMatrix[y & 7][x & 7] + 0.5) / 64.0;
}

// The shade of a ramp at t (0 dark .. 1 light), dithered at (x, y).
std::uint8_t shade(const Ramp& ramp, double t, int x, int y) {
    // For 8 shades and t = 0.5 the position is 3.5. The pixel at (0, 0) has threshold 0.008 and
    // takes shade 4, its neighbour at (1, 0) has 0.508 and takes shade 3; over an 8x8 tile half
    // the pixels go each way. Values of t outside 0 to 1 take the end shades, so callers may add
    // up light terms freely.
    const double position = std::clamp(t, 0.0, 1.0) * static_cast<double>(ramp.indexes.size() - 1);
    const int lower = static_cast<int>(position);
    const bool up = position - lower > bayer(x, y) && lower + 1 < static_cast<int>(ramp.indexes.size());
    return static_cast<std::uint8_t>(ramp.indexes[static_cast<std::size_t>(lower + (up ? 1 : 0))]);
}

// A small deterministic hash for the scattered details.
std::uint32_t hash(std::uint32_t a, std::uint32_t b) {
    // Unsigned arithmetic wraps around by definition, so the details fall in the same places on
    // every run.
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0xC2B2AE3Du;
    h ^= h >> 13;
    return h;
}

// Rises from 0 to 1 between the edges and is level at both ends, so no visible crease forms there.
// The edges must differ, as their distance divides.
double smoothstep(double edge0, double edge1, double v) {
    const double t = std::clamp((v - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

constexpr double kSunX = 252;
constexpr double kSunY = 44;
constexpr double kSunRadius = 17;

// Hill tops are y values, and y grows downwards, so a smaller result is a higher hill. This one
// stays within 98 to 126, the near hills within 120 to 156 and the meadow within 165 to 175; the
// first two ranges overlap, so the near hills can hide the far ones.
double farHillTop(double x) { return 112 + 9 * std::sin(x / 37.0 + 1.2) + 5 * std::sin(x / 13.0 + 0.4); }
double midHillTop(double x) { return 138 + 14 * std::sin(x / 61.0 - 0.9) + 4 * std::sin(x / 19.0 + 2.0); }
double meadowTop(double x) { return 170 + 5 * std::sin(x / 45.0 + 0.3); }

// Soft cloud banks: sums of round puffs.
double cloudDensity(double x, double y) {
    struct Puff {
        double x, y, r;
    };
    static constexpr Puff kPuffs[] = {
        {40, 40, 12}, {56, 34, 15}, {74, 40, 12}, {88, 43, 8}, {60, 45, 10},
        {150, 22, 9}, {163, 17, 12}, {178, 22, 9}, {190, 25, 6},
    };
    double density = 0;
    for (const Puff& puff : kPuffs) {
        // Dividing by 1.6 makes puffs wider than they are high: radius 12 reaches 12 pixels up and
        // down but about 19 sideways.
        const double d = std::hypot((x - puff.x) / 1.6, y - puff.y) / puff.r;
        // The strongest puff counts, so overlapping puffs join without adding up. The factor 3
        // below brings full density a third of the way in from the rim.
        density = std::max(density, 1 - d);
    }
    return std::clamp(density * 3, 0.0, 1.0);
}

}  // namespace

foodweb::gifencoder::GifPicture drawBackdrop() {
    PaletteBuilder palette;
    const Ramp sky = palette.ramp(56, {{18, 36, 110}, {48, 98, 196}, {120, 176, 236}, {250, 232, 186}});
    const Ramp cloud = palette.ramp(16, {{170, 186, 222}, {236, 240, 250}, {255, 255, 255}});
    const Ramp sun = palette.ramp(8, {{255, 200, 60}, {255, 246, 200}});
    const Ramp farHills = palette.ramp(28, {{52, 92, 122}, {96, 140, 150}, {150, 180, 170}});
    const Ramp midHills = palette.ramp(36, {{18, 62, 34}, {52, 120, 48}, {128, 190, 78}});
    const Ramp meadow = palette.ramp(40, {{12, 44, 14}, {38, 110, 30}, {110, 186, 60}, {186, 232, 110}});
    const Ramp canopy = palette.ramp(20, {{10, 40, 20}, {40, 100, 40}, {104, 160, 64}});
    const Ramp bark = palette.ramp(8, {{40, 24, 14}, {112, 74, 42}});
    const std::uint8_t flowerColours[] = {
        static_cast<std::uint8_t>(palette.single({236, 48, 60})),   // poppy
        static_cast<std::uint8_t>(palette.single({250, 250, 240})), // daisy
        static_cast<std::uint8_t>(palette.single({250, 206, 40})),  // buttercup
        static_cast<std::uint8_t>(palette.single({170, 96, 220})),  // violet
    };
    const std::uint8_t flowerCentre = static_cast<std::uint8_t>(palette.single({240, 170, 20}));

    foodweb::gifencoder::GifPicture picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.pixels.assign(kWidth * kHeight, 0);
    // Unchecked access, so each drawing step below has to keep its own coordinates inside the
    // picture.
    auto at = [&](int x, int y) -> std::uint8_t& { return picture.pixels[static_cast<std::size_t>(y * kWidth + x)]; };

    constexpr double kTreeX = 58;
    // Two pixels below the hill's edge, so the foot of the trunk sits in the ground.
    const double treeBase = midHillTop(kTreeX) + 2;

    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double fx = x;
            const double fy = y;
            std::uint8_t colour;
            const double sunDistance = std::hypot(fx - kSunX, fy - kSunY);
            if (fy >= meadowTop(fx)) {
                // The meadow: lighter towards the hills, blades of grass.
                const double depth = (fy - meadowTop(fx)) / (kHeight - meadowTop(fx));
                // Hashed from x alone, so a blade keeps its tint all the way down the column.
                const std::uint32_t blade = hash(static_cast<std::uint32_t>(x), 7);
                const double bladeTop = meadowTop(fx) + (blade % 9);
                // About a third of the columns are lighter, a third darker and the rest plain. The
                // tint is full near the top of the meadow and drops to 40 percent below, for
                // example from 0.18 to 0.072.
                const double stripe = (blade >> 8) % 3 == 0 ? 0.18 : ((blade >> 8) % 3 == 1 ? -0.12 : 0.0);
                double t = 0.78 - 0.55 * depth + (fy < bladeTop + 6 ? stripe : stripe * 0.4);
                colour = shade(meadow, t, x, y);
            } else if (fy >= midHillTop(fx)) {
                // Near hills, lit from the sun on the right.
                const double slope = midHillTop(fx + 1) - midHillTop(fx - 1);
                const double depth = (fy - midHillTop(fx)) / 40.0;
                colour = shade(midHills, 0.62 - 0.5 * depth - 0.9 * slope / 2, x, y);
            } else if (fy >= farHillTop(fx)) {
                const double slope = farHillTop(fx + 1) - farHillTop(fx - 1);
                const double depth = (fy - farHillTop(fx)) / 30.0;
                colour = shade(farHills, 0.75 - 0.45 * depth - 0.8 * slope / 2, x, y);
            } else if (sunDistance <= kSunRadius) {
                // Fades from 1.0 at the centre to 0.4 at the rim.
                colour = shade(sun, 1.0 - 0.6 * sunDistance / kSunRadius, x, y);
            } else {
                // Sky: deep blue overhead, pale near the horizon, glowing
                // around the sun; clouds over it.
                const double height = fy / 115.0;
                // Adds up to 0.5 at the sun's rim and fades with distance: 34 pixels further out
                // about 0.18 is left. The disc was handled above, so the exponent stays below
                // zero.
                const double glow = std::exp(-(sunDistance - kSunRadius) / 34.0);
                const double t = std::clamp(0.15 + 0.6 * height * height + 0.5 * glow, 0.0, 1.0);
                const double density = cloudDensity(fx, fy);
                if (density > 0.05) {
                    // Puffs lit from above right, greyer underneath.
                    const double light = 0.35 + 0.65 * smoothstep(0.05, 1.0, density) - 0.02 * (fy - 30);
                    colour = shade(cloud, light, x, y);
                } else {
                    colour = shade(sky, t, x, y);
                }
            }
            at(x, y) = colour;
        }
    }

    // Sun rays: short dithered strokes around the disc.
    for (int ray = 0; ray < 12; ++ray) {
        const double angle = ray * kPi / 6 + 0.13;
        // Half-pixel steps keep slanted strokes free of gaps. Rays end within 28 pixels of the
        // sun's centre, which keeps x in 224 to 280 and y in 16 to 72, inside the picture.
        for (double r = kSunRadius + 4; r < kSunRadius + 11; r += 0.5) {
            const int x = static_cast<int>(std::lround(kSunX + r * std::cos(angle)));
            const int y = static_cast<int>(std::lround(kSunY + r * std::sin(angle)));
            if (y < farHillTop(x)) {
                at(x, y) = shade(sun, 0.6 - (r - kSunRadius) / 20.0, x, y);
            }
        }
    }

    // A tree on the near hill: trunk, then a round canopy lit from the right.
    for (int y = static_cast<int>(treeBase) - 34; y <= static_cast<int>(treeBase); ++y) {
        for (int x = static_cast<int>(kTreeX) - 3; x <= static_cast<int>(kTreeX) + 3; ++x) {
            // The trunk is 5 pixels wide and spreads to 7 in its lowest five rows.
            const double flare = (y > treeBase - 5) ? 1.5 : 0;
            if (std::abs(x - kTreeX) <= 2.5 + flare) {
                at(x, y) = shade(bark, 0.35 + 0.12 * (x - kTreeX), x, y);
            }
        }
    }
    struct Blob {
        double dx, dy, r;
    };
    // Offsets are from the foot of the trunk, and negative dy is up. The last blob covers the
    // trunk's top, which works because the canopy is drawn after the trunk.
    constexpr Blob kCanopy[] = {{0, -48, 17}, {-13, -40, 12}, {13, -40, 12}, {-7, -58, 11}, {8, -57, 11}, {0, -34, 11}};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            double best = -1;
            double light = 0;
            for (const Blob& blob : kCanopy) {
                const double cx = kTreeX + blob.dx;
                const double cy = treeBase + blob.dy;
                const double d = std::hypot(x - cx, y - cy) / blob.r;
                // Where blobs overlap, the one whose centre is nearest for its size sets the
                // light, so each keeps its own round shading. Starting best at -1 lets a pixel
                // exactly on a rim, with 1 - d = 0, still count as leaf.
                if (d <= 1 && 1 - d > best) {
                    best = 1 - d;
                    // Lit from the upper right, darker at the rim.
                    light = 0.45 + 0.4 * ((x - cx) - (y - cy)) / (2 * blob.r) + 0.2 * (1 - d);
                }
            }
            if (best >= 0) {
                const std::uint32_t leaf = hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
                // About one leaf pixel in eight is made lighter, to break up the smooth shading.
                at(x, y) = shade(canopy, light + ((leaf & 7) == 0 ? 0.15 : 0.0), x, y);
            }
        }
    }

    // Flowers scattered over the meadow, larger in front.
    for (int i = 0; i < 70; ++i) {
        const std::uint32_t h = hash(static_cast<std::uint32_t>(i), 99);
        // Gives x from 2 to 317, leaving room for the side petals.
        const int x = 2 + static_cast<int>(h % (kWidth - 4));
        const int top = static_cast<int>(meadowTop(x)) + 4;
        // y runs from at least four rows below the meadow's edge to 197 at most, so the petals
        // above and below stay inside the picture. The divisor is at least 19, as top does not go
        // beyond 179.
        const int y = top + static_cast<int>((h >> 9) % static_cast<std::uint32_t>(kHeight - 2 - top));
        const std::uint8_t petal = flowerColours[(h >> 20) % 4];
        at(x, y) = flowerCentre;
        at(x - 1, y) = petal;
        at(x + 1, y) = petal;
        at(x, y - 1) = petal;
        // Only flowers low in the picture, and so nearer the viewer, get a fourth petal.
        if (y > 185) {
            at(x, y + 1) = petal;
        }
    }

    picture.globalColourMap = palette.colourMap();
    picture.background = 0;
    // Pixels use indexes up to 255, which need 8 bits in GIF's LZW coding.
    picture.minCodeSize = 8;
    return picture;
}

