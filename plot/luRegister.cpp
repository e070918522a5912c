// Registers every script function of the module when the library loads,
// grouped by type tag in a fixed order.
#include "luScript.h"

extern "C" {
ScriptValue lu_lumora(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_common_enable(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_common_disable(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_common_rotatex(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_common_rotatey(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_common_rotatez(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_common_scale(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_common_translate(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_node_add(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_node_color(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_node_clear(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_node_remove(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_render_add(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_render_color(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_render_bgcolor(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_render_font(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_render_perspective(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_render_lookat(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_render_tofile(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_render_togifa(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_render_show(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_drawable_smooth(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_drawable_color(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_drawable_vertex(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_drawable_normal(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_point_size(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_line_solid(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_line_dot(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_line_dash(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_line_dotdash(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_line_type(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_texcoord(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_material(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_texture(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_pattern(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_fill(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_type(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_linewidth(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_cull(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_polygon_clockwise(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_vertex_add(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_color_add(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_texcoord_add(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_vertex_clear(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_color_clear(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_texcoord_clear(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_vertex_print(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_color_print(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_texcoord_print(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_vertex_color(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_vertex_normal(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_vertex_ll2xyz(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_vertex_xyz2ll(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_vertex_map(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_vertex_flatten(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_light_position(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_light_ambient(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_light_add(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_light_clear(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_material_ambient(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_material_diffuse(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_material_emission(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_material_specular(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_material_shininess(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_texture_image(EngineContext, int32_t, ScriptValue*);
ScriptValue lu_texture_data(EngineContext, int32_t, ScriptValue*);
}

namespace {
struct Registration {
    const char* name;
    TypeTag tag;
    PrimitiveHandler handler;
};

#define LU_COMMON_TRANSFORM(TAG)                                                          \
    {"enable", TAG, lu_common_enable}, {"disable", TAG, lu_common_disable},               \
    {"rotatex", TAG, lu_common_rotatex}, {"rotatey", TAG, lu_common_rotatey},             \
    {"rotatez", TAG, lu_common_rotatez}, {"scale", TAG, lu_common_scale},                 \
    {"translate", TAG, lu_common_translate}

const Registration registrations[] = {
    {"lumora", 0, lu_lumora},

    {"add", TagColor, lu_color_add},
    {"clear", TagColor, lu_color_clear},
    {"print", TagColor, lu_color_print},

    {"position", TagLight, lu_light_position},
    {"ambient", TagLight, lu_light_ambient},
    {"add", TagLight, lu_light_add},
    {"clear", TagLight, lu_light_clear},
    {"enable", TagLight, lu_common_enable},
    {"disable", TagLight, lu_common_disable},

    {"solid", TagLine, lu_line_solid},
    {"dot", TagLine, lu_line_dot},
    {"dash", TagLine, lu_line_dash},
    {"dotdash", TagLine, lu_line_dotdash},
    {"type", TagLine, lu_line_type},
    {"smooth", TagLine, lu_drawable_smooth},
    {"color", TagLine, lu_drawable_color},
    {"vertex", TagLine, lu_drawable_vertex},
    {"normal", TagLine, lu_drawable_normal},
    LU_COMMON_TRANSFORM(TagLine),

    {"ambient", TagMaterial, lu_material_ambient},
    {"diffuse", TagMaterial, lu_material_diffuse},
    {"emission", TagMaterial, lu_material_emission},
    {"specular", TagMaterial, lu_material_specular},
    {"shininess", TagMaterial, lu_material_shininess},

    {"add", TagNode, lu_node_add},
    {"color", TagNode, lu_node_color},
    {"clear", TagNode, lu_node_clear},
    {"remove", TagNode, lu_node_remove},
    LU_COMMON_TRANSFORM(TagNode),

    {"smooth", TagPoint, lu_drawable_smooth},
    {"color", TagPoint, lu_drawable_color},
    {"vertex", TagPoint, lu_drawable_vertex},
    {"normal", TagPoint, lu_drawable_normal},
    {"size", TagPoint, lu_point_size},
    LU_COMMON_TRANSFORM(TagPoint),

    {"smooth", TagPolygon, lu_drawable_smooth},
    {"color", TagPolygon, lu_drawable_color},
    {"vertex", TagPolygon, lu_drawable_vertex},
    {"normal", TagPolygon, lu_drawable_normal},
    {"texcoord", TagPolygon, lu_polygon_texcoord},
    {"pattern", TagPolygon, lu_polygon_pattern},
    {"fill", TagPolygon, lu_polygon_fill},
    {"type", TagPolygon, lu_polygon_type},
    {"linewidth", TagPolygon, lu_polygon_linewidth},
    {"cull", TagPolygon, lu_polygon_cull},
    {"clockwise", TagPolygon, lu_polygon_clockwise},
    {"material", TagPolygon, lu_polygon_material},
    {"texture", TagPolygon, lu_polygon_texture},
    LU_COMMON_TRANSFORM(TagPolygon),

    {"add", TagRender, lu_render_add},
    {"color", TagRender, lu_render_color},
    {"bgcolor", TagRender, lu_render_bgcolor},
    {"font", TagRender, lu_render_font},
    {"perspective", TagRender, lu_render_perspective},
    {"lookat", TagRender, lu_render_lookat},
    {"tofile", TagRender, lu_render_tofile},
    {"togifa", TagRender, lu_render_togifa},
    {"show", TagRender, lu_render_show},

    {"add", TagTexCoord, lu_texcoord_add},
    {"clear", TagTexCoord, lu_texcoord_clear},
    {"print", TagTexCoord, lu_texcoord_print},

    {"image", TagTexture, lu_texture_image},
    {"data", TagTexture, lu_texture_data},

    {"add", TagVertex, lu_vertex_add},
    {"clear", TagVertex, lu_vertex_clear},
    {"print", TagVertex, lu_vertex_print},
    {"color", TagVertex, lu_vertex_color},
    {"normal", TagVertex, lu_vertex_normal},
    {"ll2xyz", TagVertex, lu_vertex_ll2xyz},
    {"xyz2ll", TagVertex, lu_vertex_xyz2ll},
    {"map", TagVertex, lu_vertex_map},
    {"flatten", TagVertex, lu_vertex_flatten},
};

void luRegisterPrimitives() {
    for (const Registration& entry : registrations) api_add_primitive(entry.name, entry.tag, entry.handler);
}

const bool registered = (luRegisterPrimitives(), true);
} // namespace
