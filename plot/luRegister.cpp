// Registers every script function of the module when the library loads:
// one row per function, in the fixed order of the module's function table
// (tag groups in order; within a group, the type's own methods and then the
// shared transform methods). A row whose handler is null is a function this
// build does not provide yet; it is left unregistered, so a script that
// calls it fails with the engine's "unknown function" error.
#include <cstddef>

#include "luRender.h"
#include "luScript.h"

extern "C" {
// The one function registered with tag 0; the others each carry the tag of an object type. With C
// linkage the symbols hold no parameter types, so a definition with other parameters would still
// link: change a signature here and at its definition together.
ScriptValue lu_lumora(EngineContext, int32_t, ScriptValue*);
// The axis's own functions, rows 2 to 14, declared in table order. Names such as color, font,
// linewidth, smooth and type return under other tags with other handlers, so it is the pair of
// name and tag that picks out an axis function, not the name alone.
ScriptValue lu_axis_color(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_axis_font(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_axis_linewidth(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_axis_range(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_axis_showticks(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_axis_showlabels(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_axis_smooth(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_axis_type(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_axis_title(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_axis_tickmarks(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_axis_ticksize(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_axis_ticklabels(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_axis_tickdigits(EngineContext, int32_t, ScriptValue*);
// Enable and disable serve ten tags through one handler each, from rows 15 and 16 for the axis to
// rows 175 and 176 for text. A change in either therefore reaches all ten types at once.
ScriptValue lu_common_enable(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_common_disable(EngineContext, int32_t, ScriptValue*);
// The five transform handlers are registered for nine tags: those that have enable and disable,
// except the light, whose group ends with row 67. A new type that can be moved needs its own seven
// rows pointing at these same handlers.
ScriptValue lu_common_rotatex(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_common_rotatey(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_common_rotatez(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_common_scale(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_common_translate(EngineContext, int32_t, ScriptValue*);
// Colour lists, rows 22 to 24. Add, clear and print come back as a trio for texture coordinates
// and vertices, each time with handlers of their own.
ScriptValue lu_color_add(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_color_clear(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_color_print(EngineContext, int32_t, ScriptValue*);
// Colour bar functions, rows 25 to 34, followed in the table by the seven shared ones. Its add and
// clear are separate symbols from those of the colour list above, so the two must not be swapped
// in the table: the compiler would accept it, as the signatures are the same.
ScriptValue lu_colorbar_size(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_colorbar_discrete(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_colorbar_labeldigits(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_colorbar_font(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_colorbar_color(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_colorbar_add(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_colorbar_get(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_colorbar_clear(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_colorbar_linewidth(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_colorbar_interpolate(EngineContext, int32_t, ScriptValue*);
// Globe functions, rows 42 to 54. The names lookat, texture, line and light also turn up elsewhere
// as function names or types, but these handlers are registered for the globe tag alone.
ScriptValue lu_globe_add(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_globe_lookat(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_globe_surface(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_globe_texture(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_globe_grid(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_globe_focus(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_globe_line(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_globe_gshhs(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_globe_sun(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_globe_light(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_globe_clear(EngineContext, int32_t, ScriptValue*);
// This pair has a namesake pair for vertices in rows 189 and 190, bound to different handlers; a
// change to the conversion's script arguments has to be considered in both places.
ScriptValue lu_globe_ll2xyz(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_globe_xyz2ll(EngineContext, int32_t, ScriptValue*);
// These four stand together here but belong to three types: contour and gshhs are line rows 77 and
// 79, clabel is plot row 113 and isosurface is polygon row 146. The order of declarations has no
// effect; only the table's order decides when a function is registered.
ScriptValue lu_line_contour(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_line_gshhs(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_plot_clabel(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_isosurface(EngineContext, int32_t, ScriptValue*);
// Light functions, rows 62 to 65. Only enable and disable follow them, so a script finds no
// rotate, scale or translate on a light.
ScriptValue lu_light_position(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_light_ambient(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_light_add(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_light_clear(EngineContext, int32_t, ScriptValue*);
// The line's first five rows, 68 to 72. Its group goes on with the four drawable handlers, then
// contour, vector and gshhs, and ends with the shared rows 80 to 86.
ScriptValue lu_line_solid(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_line_dot(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_line_dash(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_line_dotdash(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_line_type(EngineContext, int32_t, ScriptValue*);
// Shared by lines, points and polygons, in rows 73 to 76, 121 to 124 and 133 to 136. The same
// function pointer is registered under each of the three tags, so these handlers must cope with an
// object of any of the three types.
ScriptValue lu_drawable_smooth(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_drawable_color(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_drawable_vertex(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_drawable_normal(EngineContext, int32_t, ScriptValue*);
// Row 78, between contour and gshhs, and for lines only, although it is declared right after
// handlers that three types share.
ScriptValue lu_line_vector(EngineContext, int32_t, ScriptValue*);
// Material functions, rows 87 to 91. The group has no shared rows at all, so a script cannot call
// enable or a transform on a material.
ScriptValue lu_material_ambient(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_material_diffuse(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_material_emission(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_material_specular(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_material_shininess(EngineContext, int32_t, ScriptValue*);
// Node functions, rows 92 to 95. Remove is registered for nodes only; a plot offers clear but no
// way to take out one object.
ScriptValue lu_node_add(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_node_color(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_node_clear(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_node_remove(EngineContext, int32_t, ScriptValue*);
// Plot functions, rows 103 to 112, with clabel from further up as row 113. The shared rows 114 to
// 120 close the group.
ScriptValue lu_plot_add(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_plot_color(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_plot_scale(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_plot_global(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_plot_local(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_plot_xaxis(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_plot_yaxis(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_plot_zaxis(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_plot_clear(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_plot_clip(EngineContext, int32_t, ScriptValue*);
// The point's only handler of its own. It is row 125, after the drawable rows and before the
// shared ones.
ScriptValue lu_point_size(EngineContext, int32_t, ScriptValue*);
// Polygon functions, rows 137 to 145, after the four drawable rows. Isosurface follows as row 146,
// ahead of the shapes below.
ScriptValue lu_polygon_texcoord(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_pattern(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_fill(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_type(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_linewidth(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_cull(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_clockwise(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_material(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_texture(EngineContext, int32_t, ScriptValue*);
// The six shape functions, rows 147 to 152, exist under the polygon tag alone.
ScriptValue lu_polygon_box(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_sphere(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_cone(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_disk(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_cylinder(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_torus(EngineContext, int32_t, ScriptValue*);
// Render functions, rows 160 to 168. Like the material, this type has neither enable and disable
// nor transforms.
ScriptValue lu_render_add(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_render_color(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_render_bgcolor(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_render_font(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_render_perspective(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_render_lookat(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_render_tofile(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_render_togifa(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_render_show(EngineContext, int32_t, ScriptValue*);
// Texture coordinate lists, rows 169 to 171, in the same add, clear, print order as the colour
// rows.
ScriptValue lu_texcoord_add(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_texcoord_clear(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_texcoord_print(EngineContext, int32_t, ScriptValue*);
// Text functions, rows 172 to 174, followed by the seven shared rows up to 181.
ScriptValue lu_text_font(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_text_string(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_text_color(EngineContext, int32_t, ScriptValue*);
// Texture functions, rows 182 and 183, registered for the texture tag. A polygon's or globe's own
// texture function is a different handler under that type's tag.
ScriptValue lu_texture_image(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_texture_data(EngineContext, int32_t, ScriptValue*);
// The vertex group closes the table with rows 184 to 192. Its color and normal are handlers of
// their own and not the drawable ones, although the names are the same.
ScriptValue lu_vertex_add(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_vertex_clear(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_vertex_print(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_vertex_color(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_vertex_normal(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_vertex_ll2xyz(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_vertex_xyz2ll(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_vertex_map(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_vertex_flatten(EngineContext, int32_t, ScriptValue*);
}

namespace {
// One table row. It is a plain aggregate so that the whole table can be built at compile time from
// braces, with the fields in this order: inserting a field in the middle would shift the meaning
// of every row.
struct Registration {
    const char* name;
    // Goes to the engine along with the name, which lets one name serve many types: add, for
    // instance, stands in nine rows under nine tags, each with a different handler.
    TypeTag tag;
    // May be null, in which case the row still holds its place and counts towards the total but is
    // not registered.
    PrimitiveHandler handler;
};

// Being constexpr, the table is complete before any dynamic initialiser runs, so the registration
// at load time cannot meet a half-built one. The numbers in the comments are typed by hand: a row
// inserted after 21 would make the old row 22 number 23, and the numbers after it have to be
// shifted as well.
constexpr Registration registrations[] = {
    /*   1 */ {"lumora", 0, lu_lumora},
    /*   2 */ {"color", TagAxis, lu_axis_color},
    /*   3 */ {"font", TagAxis, lu_axis_font},
    /*   4 */ {"linewidth", TagAxis, lu_axis_linewidth},
    /*   5 */ {"range", TagAxis, lu_axis_range},
    /*   6 */ {"showticks", TagAxis, lu_axis_showticks},
    /*   7 */ {"showlabels", TagAxis, lu_axis_showlabels},
    /*   8 */ {"smooth", TagAxis, lu_axis_smooth},
    /*   9 */ {"type", TagAxis, lu_axis_type},
    /*  10 */ {"title", TagAxis, lu_axis_title},
    /*  11 */ {"tickmarks", TagAxis, lu_axis_tickmarks},
    /*  12 */ {"ticksize", TagAxis, lu_axis_ticksize},
    /*  13 */ {"ticklabels", TagAxis, lu_axis_ticklabels},
    /*  14 */ {"tickdigits", TagAxis, lu_axis_tickdigits},
    /*  15 */ {"enable", TagAxis, lu_common_enable},
    /*  16 */ {"disable", TagAxis, lu_common_disable},
    /*  17 */ {"rotatex", TagAxis, lu_common_rotatex},
    /*  18 */ {"rotatey", TagAxis, lu_common_rotatey},
    /*  19 */ {"rotatez", TagAxis, lu_common_rotatez},
    /*  20 */ {"scale", TagAxis, lu_common_scale},
    /*  21 */ {"translate", TagAxis, lu_common_translate},
    /*  22 */ {"add", TagColor, lu_color_add},
    /*  23 */ {"clear", TagColor, lu_color_clear},
    /*  24 */ {"print", TagColor, lu_color_print},
    /*  25 */ {"size", TagColorBar, lu_colorbar_size},
    /*  26 */ {"discrete", TagColorBar, lu_colorbar_discrete},
    /*  27 */ {"labeldigits", TagColorBar, lu_colorbar_labeldigits},
    /*  28 */ {"font", TagColorBar, lu_colorbar_font},
    /*  29 */ {"color", TagColorBar, lu_colorbar_color},
    /*  30 */ {"add", TagColorBar, lu_colorbar_add},
    /*  31 */ {"get", TagColorBar, lu_colorbar_get},
    /*  32 */ {"clear", TagColorBar, lu_colorbar_clear},
    /*  33 */ {"linewidth", TagColorBar, lu_colorbar_linewidth},
    /*  34 */ {"interpolate", TagColorBar, lu_colorbar_interpolate},
    /*  35 */ {"enable", TagColorBar, lu_common_enable},
    /*  36 */ {"disable", TagColorBar, lu_common_disable},
    /*  37 */ {"rotatex", TagColorBar, lu_common_rotatex},
    /*  38 */ {"rotatey", TagColorBar, lu_common_rotatey},
    /*  39 */ {"rotatez", TagColorBar, lu_common_rotatez},
    /*  40 */ {"scale", TagColorBar, lu_common_scale},
    /*  41 */ {"translate", TagColorBar, lu_common_translate},
    /*  42 */ {"add", TagGlobe, lu_globe_add},
    /*  43 */ {"lookat", TagGlobe, lu_globe_lookat},
    /*  44 */ {"surface", TagGlobe, lu_globe_surface},
    /*  45 */ {"texture", TagGlobe, lu_globe_texture},
    /*  46 */ {"grid", TagGlobe, lu_globe_grid},
    /*  47 */ {"focus", TagGlobe, lu_globe_focus},
    /*  48 */ {"line", TagGlobe, lu_globe_line},
    /*  49 */ {"gshhs", TagGlobe, lu_globe_gshhs},
    /*  50 */ {"sun", TagGlobe, lu_globe_sun},
    /*  51 */ {"light", TagGlobe, lu_globe_light},
    /*  52 */ {"clear", TagGlobe, lu_globe_clear},
    /*  53 */ {"ll2xyz", TagGlobe, lu_globe_ll2xyz},
    /*  54 */ {"xyz2ll", TagGlobe, lu_globe_xyz2ll},
    /*  55 */ {"enable", TagGlobe, lu_common_enable},
    /*  56 */ {"disable", TagGlobe, lu_common_disable},
    /*  57 */ {"rotatex", TagGlobe, lu_common_rotatex},
    /*  58 */ {"rotatey", TagGlobe, lu_common_rotatey},
    /*  59 */ {"rotatez", TagGlobe, lu_common_rotatez},
    /*  60 */ {"scale", TagGlobe, lu_common_scale},
    /*  61 */ {"translate", TagGlobe, lu_common_translate},
    /*  62 */ {"position", TagLight, lu_light_position},
    /*  63 */ {"ambient", TagLight, lu_light_ambient},
    /*  64 */ {"add", TagLight, lu_light_add},
    /*  65 */ {"clear", TagLight, lu_light_clear},
    /*  66 */ {"enable", TagLight, lu_common_enable},
    /*  67 */ {"disable", TagLight, lu_common_disable},
    /*  68 */ {"solid", TagLine, lu_line_solid},
    /*  69 */ {"dot", TagLine, lu_line_dot},
    /*  70 */ {"dash", TagLine, lu_line_dash},
    /*  71 */ {"dotdash", TagLine, lu_line_dotdash},
    /*  72 */ {"type", TagLine, lu_line_type},
    /*  73 */ {"smooth", TagLine, lu_drawable_smooth},
    /*  74 */ {"color", TagLine, lu_drawable_color},
    /*  75 */ {"vertex", TagLine, lu_drawable_vertex},
    /*  76 */ {"normal", TagLine, lu_drawable_normal},
    /*  77 */ {"contour", TagLine, lu_line_contour},
    /*  78 */ {"vector", TagLine, lu_line_vector},
    /*  79 */ {"gshhs", TagLine, lu_line_gshhs},
    /*  80 */ {"enable", TagLine, lu_common_enable},
    /*  81 */ {"disable", TagLine, lu_common_disable},
    /*  82 */ {"rotatex", TagLine, lu_common_rotatex},
    /*  83 */ {"rotatey", TagLine, lu_common_rotatey},
    /*  84 */ {"rotatez", TagLine, lu_common_rotatez},
    /*  85 */ {"scale", TagLine, lu_common_scale},
    /*  86 */ {"translate", TagLine, lu_common_translate},
    /*  87 */ {"ambient", TagMaterial, lu_material_ambient},
    /*  88 */ {"diffuse", TagMaterial, lu_material_diffuse},
    /*  89 */ {"emission", TagMaterial, lu_material_emission},
    /*  90 */ {"specular", TagMaterial, lu_material_specular},
    /*  91 */ {"shininess", TagMaterial, lu_material_shininess},
    /*  92 */ {"add", TagNode, lu_node_add},
    /*  93 */ {"color", TagNode, lu_node_color},
    /*  94 */ {"clear", TagNode, lu_node_clear},
    /*  95 */ {"remove", TagNode, lu_node_remove},
    /*  96 */ {"enable", TagNode, lu_common_enable},
    /*  97 */ {"disable", TagNode, lu_common_disable},
    /*  98 */ {"rotatex", TagNode, lu_common_rotatex},
    /*  99 */ {"rotatey", TagNode, lu_common_rotatey},
    /* 100 */ {"rotatez", TagNode, lu_common_rotatez},
    /* 101 */ {"scale", TagNode, lu_common_scale},
    /* 102 */ {"translate", TagNode, lu_common_translate},
    /* 103 */ {"add", TagPlot, lu_plot_add},
    /* 104 */ {"color", TagPlot, lu_plot_color},
    /* 105 */ {"scale", TagPlot, lu_plot_scale},
    /* 106 */ {"global", TagPlot, lu_plot_global},
    /* 107 */ {"local", TagPlot, lu_plot_local},
    /* 108 */ {"xaxis", TagPlot, lu_plot_xaxis},
    /* 109 */ {"yaxis", TagPlot, lu_plot_yaxis},
    /* 110 */ {"zaxis", TagPlot, lu_plot_zaxis},
    /* 111 */ {"clear", TagPlot, lu_plot_clear},
    /* 112 */ {"clip", TagPlot, lu_plot_clip},
    /* 113 */ {"clabel", TagPlot, lu_plot_clabel},
    /* 114 */ {"enable", TagPlot, lu_common_enable},
    /* 115 */ {"disable", TagPlot, lu_common_disable},
    /* 116 */ {"rotatex", TagPlot, lu_common_rotatex},
    /* 117 */ {"rotatey", TagPlot, lu_common_rotatey},
    /* 118 */ {"rotatez", TagPlot, lu_common_rotatez},
    /* 119 */ {"scale", TagPlot, lu_common_scale},
    /* 120 */ {"translate", TagPlot, lu_common_translate},
    /* 121 */ {"smooth", TagPoint, lu_drawable_smooth},
    /* 122 */ {"color", TagPoint, lu_drawable_color},
    /* 123 */ {"vertex", TagPoint, lu_drawable_vertex},
    /* 124 */ {"normal", TagPoint, lu_drawable_normal},
    /* 125 */ {"size", TagPoint, lu_point_size},
    /* 126 */ {"enable", TagPoint, lu_common_enable},
    /* 127 */ {"disable", TagPoint, lu_common_disable},
    /* 128 */ {"rotatex", TagPoint, lu_common_rotatex},
    /* 129 */ {"rotatey", TagPoint, lu_common_rotatey},
    /* 130 */ {"rotatez", TagPoint, lu_common_rotatez},
    /* 131 */ {"scale", TagPoint, lu_common_scale},
    /* 132 */ {"translate", TagPoint, lu_common_translate},
    /* 133 */ {"smooth", TagPolygon, lu_drawable_smooth},
    /* 134 */ {"color", TagPolygon, lu_drawable_color},
    /* 135 */ {"vertex", TagPolygon, lu_drawable_vertex},
    /* 136 */ {"normal", TagPolygon, lu_drawable_normal},
    /* 137 */ {"texcoord", TagPolygon, lu_polygon_texcoord},
    /* 138 */ {"pattern", TagPolygon, lu_polygon_pattern},
    /* 139 */ {"fill", TagPolygon, lu_polygon_fill},
    /* 140 */ {"type", TagPolygon, lu_polygon_type},
    /* 141 */ {"linewidth", TagPolygon, lu_polygon_linewidth},
    /* 142 */ {"cull", TagPolygon, lu_polygon_cull},
    /* 143 */ {"clockwise", TagPolygon, lu_polygon_clockwise},
    /* 144 */ {"material", TagPolygon, lu_polygon_material},
    /* 145 */ {"texture", TagPolygon, lu_polygon_texture},
    /* 146 */ {"isosurface", TagPolygon, lu_polygon_isosurface},
    /* 147 */ {"box", TagPolygon, lu_polygon_box},
    /* 148 */ {"sphere", TagPolygon, lu_polygon_sphere},
    /* 149 */ {"cone", TagPolygon, lu_polygon_cone},
    /* 150 */ {"disk", TagPolygon, lu_polygon_disk},
    /* 151 */ {"cylinder", TagPolygon, lu_polygon_cylinder},
    /* 152 */ {"torus", TagPolygon, lu_polygon_torus},
    /* 153 */ {"enable", TagPolygon, lu_common_enable},
    /* 154 */ {"disable", TagPolygon, lu_common_disable},
    /* 155 */ {"rotatex", TagPolygon, lu_common_rotatex},
    /* 156 */ {"rotatey", TagPolygon, lu_common_rotatey},
    /* 157 */ {"rotatez", TagPolygon, lu_common_rotatez},
    /* 158 */ {"scale", TagPolygon, lu_common_scale},
    /* 159 */ {"translate", TagPolygon, lu_common_translate},
    /* 160 */ {"add", TagRender, lu_render_add},
    /* 161 */ {"color", TagRender, lu_render_color},
    /* 162 */ {"bgcolor", TagRender, lu_render_bgcolor},
    /* 163 */ {"font", TagRender, lu_render_font},
    /* 164 */ {"perspective", TagRender, lu_render_perspective},
    /* 165 */ {"lookat", TagRender, lu_render_lookat},
    /* 166 */ {"tofile", TagRender, lu_render_tofile},
    /* 167 */ {"togifa", TagRender, lu_render_togifa},
    /* 168 */ {"show", TagRender, lu_render_show},
    /* 169 */ {"add", TagTexCoord, lu_texcoord_add},
    /* 170 */ {"clear", TagTexCoord, lu_texcoord_clear},
    /* 171 */ {"print", TagTexCoord, lu_texcoord_print},
    /* 172 */ {"font", TagText, lu_text_font},
    /* 173 */ {"string", TagText, lu_text_string},
    /* 174 */ {"color", TagText, lu_text_color},
    /* 175 */ {"enable", TagText, lu_common_enable},
    /* 176 */ {"disable", TagText, lu_common_disable},
    /* 177 */ {"rotatex", TagText, lu_common_rotatex},
    /* 178 */ {"rotatey", TagText, lu_common_rotatey},
    /* 179 */ {"rotatez", TagText, lu_common_rotatez},
    /* 180 */ {"scale", TagText, lu_common_scale},
    /* 181 */ {"translate", TagText, lu_common_translate},
    /* 182 */ {"image", TagTexture, lu_texture_image},
    /* 183 */ {"data", TagTexture, lu_texture_data},
    /* 184 */ {"add", TagVertex, lu_vertex_add},
    /* 185 */ {"clear", TagVertex, lu_vertex_clear},
    /* 186 */ {"print", TagVertex, lu_vertex_print},
    /* 187 */ {"color", TagVertex, lu_vertex_color},
    /* 188 */ {"normal", TagVertex, lu_vertex_normal},
    /* 189 */ {"ll2xyz", TagVertex, lu_vertex_ll2xyz},
    /* 190 */ {"xyz2ll", TagVertex, lu_vertex_xyz2ll},
    /* 191 */ {"map", TagVertex, lu_vertex_map},
    /* 192 */ {"flatten", TagVertex, lu_vertex_flatten},
};

// Catches a row lost or added by accident at compile time. It checks the count alone: two rows
// swapped, or a wrong handler in a row, still pass. Adding a function on purpose means changing
// both the number and the message.
static_assert(sizeof(registrations) / sizeof(registrations[0]) == 192,
              "luplot registers exactly 192 script functions");

// Gives the engine's failure call the form of a plain function taking a text, so that its address
// can be stored in the hook set below.
void reportToEngine(const char* text) { api_report_failure(text); }

// Walks the table from top to bottom, so functions reach the engine in row order. It is meant to
// run once, from the initialiser at the end; a second call would hand the engine every row again.
void luRegisterPrimitives() {
    // Skipping a null handler here keeps an empty pointer from ever being given to the engine as
    // something to call.
    for (const Registration& row : registrations)
        if (row.handler) api_add_primitive(row.name, row.tag, row.handler);
    // Before this assignment the hook holds whatever value it had, so a failure during the loop
    // above does not go through reportToEngine.
    luReportUnraised = reportToEngine;
}

// The value itself is of no interest: initialising it is what runs the registration, since a
// namespace-scope variable with a dynamic initialiser is set up when the library loads. The comma
// expression turns the void call into a bool. C++ fixes no order between the initialisers of
// different source files, so code run from here should not count on another file's dynamically
// initialised objects.
const bool registered = (luRegisterPrimitives(), true);
} // namespace
