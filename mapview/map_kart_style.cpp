// The style and transform hooks of the Kart map drawing: what each feature class looks like and
// whether its layer is shown, the look of the labels, and the view transform.
#include <algorithm>
#include <cstring>

#include "mapview/map_kart.h"
#include "mapview/map_params.h"
#include "mapview/map_state.h"

namespace {

// Decides how features and labels look and converts coordinates for the map drawing, through hooks
// that all receive the same style context as an untyped pointer. The feature and label hooks leave
// colour, line style and character size in the draw context it points to, each overwriting the
// colour set before. The transform hooks share the matrix stored in the context: the begin hook
// fills it, the two conversions read it, and the end hook closes it. Layer switches and
// configurable colours come from the global map state at each call, so changes there apply from
// the next feature on.
constexpr std::int16_t kHidden = 4;

KartStyleContext& style_context(void* xform) { return *static_cast<KartStyleContext*>(xform); }

bool shown(Layer l) { return map_state().layers[l] != 0; }

// Towns and cities: the big ones, the small ones; everything else is a landmark.
Layer point_layer(std::int32_t cls) {
  switch (cls) {
    case 300: case 2000: case 2005: case 2010: case 2015: case 2020: case 2025: case 2030: return kLyMajorCities;
    case 310: case 2035: case 2040: case 2045: case 2050: case 2055: case 2060: return kLyCities;
    default: return kLyPlaces;
  }
}

bool railroad(std::int32_t cls) {
  return cls == 2 || cls == 4 || cls == 180 || cls == 181 || cls == 220 || cls == 230;
}

// The drawn flag is separate from the layer, so a type that must not appear stays hidden even
// while its layer is on.
struct LineLook {
  std::int16_t colour, line_style;
  Layer layer;
  bool drawn;
};

// A street by its type: interstates, highways, major and minor streets; types 7, 8 and above 10
// are never drawn.
LineLook street_look(std::int32_t type) {
  const MapColors& c = map_state().colors;
  switch (type) {
    case 0: return {c.freeway, 4, kLyInterstates, true};
    case 1: case 2: return {c.highway, 3, kLyHighways, true};
    case 3: return {11, 3, kLyKartMajorStreets, true};
    case 4: return {c.street, 2, kLyKartMajorStreets, true};
    case 5: return {c.street, 1, kLyStreets, true};
    case 6: case 9: case 10: return {6, 1, kLyStreets, true};
    default: return {0, 1, kLyStreets, false};
  }
}

}  // namespace

// Reports 1 for a feature to show and 4 for a hidden one through style, which may be null. Hidden
// features still get their name block, and the draw context is still updated.
int map_kart_hook_feature_style(void* xform, MapFeature* f, std::int16_t* style) {
  KartStyleContext& s = style_context(xform);
  KartDrawContext& d = *s.draw;
  // Starting from the current colour means a line that is neither street nor railroad leaves it
  // unchanged.
  std::int16_t result = 1, line_style = 1, colour = d.colour;
  if (f->kind == 0) {
    mdSetPointLabelOffset(s.handle, 2, 2);
    f->style = &s.point_names;
    colour = 14;
    if (!shown(point_layer(f->cls))) result = kHidden;
  } else if (f->kind == 1) {
    if (f->cls == 1) {
      const LineLook look = street_look(f->type);
      colour = look.colour, line_style = look.line_style;
      f->rank = static_cast<std::int16_t>(f->type);
      if (!look.drawn || !shown(look.layer)) result = kHidden;
    } else if (railroad(f->cls)) {
      colour = 5, line_style = 1;
      // Railroads get a fixed rank, whatever their type, equal to that of a type 3 street.
      f->rank = 3;
      if (!shown(kLyKartRailroads)) result = kHidden;
    } else {
      result = kHidden;
    }
    mdSetLineWidth(s.handle, line_style);
    f->style = &s.line_names;
  } else {
    // Both ends count as water: 2300 and 2399 are water, while 2400 is treated as a park.
    const bool water = f->cls >= 2300 && f->cls <= 2399;
    colour = water ? 1 : 2;
    if (!shown(water ? kLyKartWater : kLyKartParks)) result = kHidden;
    f->style = &s.area_names;
  }
  d.colour = colour;
  d.line_style = line_style;
  if (style != nullptr) *style = result;
  return 0;
}

int map_kart_hook_attribute_style(void* xform, void* style, std::int16_t, const char* text, std::int16_t,
                                  char* out, std::int16_t size, std::int16_t* length) {
  KartDrawContext& d = *style_context(xform).draw;
  std::int16_t n = 0;
  if (out != nullptr && size > 0) {
    const char* from = text != nullptr ? text : "";
    // One byte is kept for the terminator: with size 8, "CENTRAL PARK" becomes "CENTRAL" and the
    // length is 7.
    n = static_cast<std::int16_t>(strnlen(from, static_cast<std::size_t>(size - 1)));
    std::memcpy(out, from, static_cast<std::size_t>(n));
    out[n] = '\0';
  }
  if (length != nullptr) *length = n;
  // A missing style block gives class 0, which takes the default look with zero character size.
  const std::int32_t text_class = style != nullptr ? static_cast<const KartStyleBlock*>(style)->text_class : 0;
  const std::int16_t street = map_state().colors.street;
  switch (text_class) {
    case 1: d.colour = 15, d.char_w = d.char_h = 6; break;
    case 2: d.colour = street, d.char_w = d.char_h = 8; break;
    case 3: d.colour = street, d.char_w = d.char_h = 6; break;
    case 100: d.colour = 0, d.char_w = d.char_h = 6; break;
    default: d.colour = 0, d.char_w = d.char_h = 0; break;
  }
  return 0;
}

int map_kart_hook_xform_begin(void* xform, std::int16_t* window, std::int32_t rotation, std::int32_t* centre,
                              std::int32_t* range) {
  const MdWindow w{window[0], window[1], window[2], window[3], window[4], window[5]};
  return mdXformBegin(w, rotation, centre, range, &style_context(xform).xform, 1, 0);
}

namespace {

// Converts the points in place, reading them as consecutive x, y pairs across all parts. The first
// non-zero result stops the loop and is returned, leaving earlier points already converted.
template <typename Op>
int each_point(std::int16_t parts, const std::int16_t* counts, std::int32_t* points, Op op) {
  std::int64_t total = 0;
  // Negative counts add nothing: counts 3, -1 and 2 give 5 points, so 10 coordinates are read.
  for (int i = 0; i < parts; ++i) total += std::max<std::int16_t>(counts[i], 0);
  for (std::int64_t i = 0; i < total; ++i) {
    std::int32_t* p = points + 2 * i;
    const int rc = op(p[0], p[1], &p[0], &p[1]);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace

int map_kart_hook_xform(void* xform, std::int16_t parts, std::int16_t* counts, std::int32_t* points) {
  const XformMatrix* m = &style_context(xform).xform;
  return each_point(parts, counts, points, [m](std::int32_t x, std::int32_t y, std::int32_t* ox, std::int32_t* oy) {
    return mdXform(x, y, ox, oy, m);
  });
}

int map_kart_hook_xform_inv(void* xform, std::int16_t parts, std::int16_t* counts, std::int32_t* points) {
  const XformMatrix* m = &style_context(xform).xform;
  return each_point(parts, counts, points, [m](std::int32_t x, std::int32_t y, std::int32_t* ox, std::int32_t* oy) {
    return mdXformInv(x, y, ox, oy, m);
  });
}

int map_kart_hook_xform_end(void* xform) {
  mdXformEnd(&style_context(xform).xform);
  return 0;
}
