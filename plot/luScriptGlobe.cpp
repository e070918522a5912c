// Methods of globes.
#include "luColorBar.h"
#include "luFactory.h"
#include "luGeo.h"
#include "luGlobe.h"
#include "luScene.h"
#include "luScript.h"

namespace {
// Script methods of a globe: they place objects on it, build its surface, texture, grid and
// coastlines, turn and light it, and convert between longitude/latitude and x, y, z. Each checks
// the argument count and gets the globe from argv[0] through globeOf. Methods that make an object
// return it wrapped, so the script can go on working with it. Those that turn the globe or convert
// coordinates return arrays of numbers, read from the globe's fields or from a local buffer once
// the work is done.
luGlobe* globeOf(EngineContext ctx, ScriptValue value) { return luReceiver<luGlobe>(ctx, value, TagGlobe); }
} // namespace

// add(globe, name), add(globe, name, buffer, count), add(globe, name, lon, lat, height).
LU_HANDLER(lu_globe_add) {
    luNeedArgs(ctx, argc, 2);
    auto* globe = globeOf(ctx, argv[0]);
    const char* name = luString(ctx, argv[1]);
    // Places are read before the object is created, so an error in them is raised while there is
    // no new object to look after.
    luPlaces places = luReadPlaces(ctx, argc, argv);
    luObject* made = luCreateObjectByType(ctx, name, luFindRendererFont(globe));
    ScriptValue result = luWrap(ctx, made); // held by the script from here on
    // An object without places is added once as it is. If places were given but their count is 0,
    // neither this line nor the loop adds anything, and the script still gets the object back.
    if (!places.placed) globe->addObject(made);
    for (int64_t i = 0; i < places.count; ++i) {
        const double* at = places.triple(i);
        // Each place receives the same object, not a new one: a count of 3 means three calls with
        // one pointer.
        globe->addObjectAt(made, at[0], at[1], at[2]);
    }
    return result;
}

LU_HANDLER(lu_globe_lookat) {
    luNeedArgs(ctx, argc, 7);
    auto* globe = globeOf(ctx, argv[0]);
    double a[6];
    for (int i = 0; i < 6; ++i) a[i] = api_get_number(ctx, argv[1 + i]);
    globe->lookAt(a[0], a[1], a[2], a[3], a[4], a[5]);
    // lookAt returns nothing that is used here; the outcome is read from the globe's own fields,
    // so this must follow the call. The order is three translations, then angleZ, then angleX.
    double result[5] = {globe->translation[0], globe->translation[1], globe->translation[2], globe->angleZ,
                        globe->angleX};
    return luRealArray(ctx, result, 5);
}

LU_HANDLER(lu_globe_surface) {
    luNeedArgs(ctx, argc, 2);
    auto* globe = globeOf(ctx, argv[0]);
    double radius = api_get_number(ctx, argv[1]);
    int64_t level = argc > 2 ? api_get_integer(ctx, argv[2]) : 0;
    return luWrap(ctx, globe->surface(radius, level));
}

// texture(globe, radius, file [, from -180]) or
// texture(globe, radius, values, rows, columns, colour bar [, from -180]).
LU_HANDLER(lu_globe_texture) {
    luNeedArgs(ctx, argc, 3);
    auto* globe = globeOf(ctx, argv[0]);
    double radius = api_get_number(ctx, argv[1]);
    // Three or four arguments select the image form. Five fit neither form and go on to the check
    // for six.
    if (argc < 5) {
        bool from180 = argc > 3 && api_get_integer(ctx, argv[3]) != 0;
        return luWrap(ctx, globe->textureFromImage(radius, luString(ctx, argv[2]), from180));
    }
    luNeedArgs(ctx, argc, 6);
    // The same limits as a texture's own data.
    int64_t rows = api_get_integer(ctx, argv[3]), columns = api_get_integer(ctx, argv[4]);
    // The limits are tested before the multiplication. With both at most 1024 the product is at
    // most 1048576, so neither it nor the later casts to int32_t can overflow.
    if (rows < 1 || rows > 1024 || columns < 1 || columns > 1024) api_input_error(ctx);
    const double* values = luBuffer<double>(ctx, argv[2], rows * columns);
    auto* bar = luReceiver<luColorBar>(ctx, argv[5], TagColorBar);
    bool from180 = argc > 6 && api_get_integer(ctx, argv[6]) != 0;
    return luWrap(ctx, globe->textureFromData(radius, values, int32_t(rows), int32_t(columns), from180, *bar));
}

LU_HANDLER(lu_globe_grid) {
    luNeedArgs(ctx, argc, 2);
    auto* globe = globeOf(ctx, argv[0]);
    int64_t step = api_get_integer(ctx, argv[1]);
    float width = argc > 2 ? luFloat(ctx, argv[2]) : 1.0f;
    return luWrap(ctx, globe->grid(step, width));
}

LU_HANDLER(lu_globe_focus) {
    luNeedArgs(ctx, argc, 3);
    auto* globe = globeOf(ctx, argv[0]);
    globe->focus(api_get_number(ctx, argv[1]), api_get_number(ctx, argv[2]));
    // Read after focus so that the script receives the angles as they stand after the turn, angleZ
    // first.
    double angles[2] = {globe->angleZ, globe->angleX};
    return luRealArray(ctx, angles, 2);
}

LU_HANDLER(lu_globe_line) {
    luNeedArgs(ctx, argc, 5);
    auto* globe = globeOf(ctx, argv[0]);
    double a[4];
    for (int i = 0; i < 4; ++i) a[i] = api_get_number(ctx, argv[1 + i]);
    luLine* made = globe->line(a[0], a[1], a[2], a[3]);
    // The globe may give no line; the script then gets null, and luWrap is not called with a null
    // pointer.
    return made ? luWrap(ctx, made) : nullptr;
}

LU_HANDLER(lu_globe_gshhs) {
    luNeedArgs(ctx, argc, 2);
    auto* globe = globeOf(ctx, argv[0]);
    const char* path = luString(ctx, argv[1]);
    float width = argc > 2 ? luFloat(ctx, argv[2]) : 1.0f;
    // A zero or negative width is replaced by 1 instead of being refused, whereas lu_globe_grid
    // passes its width on unchanged.
    if (width <= 0) width = 1;
    bool smooth = argc > 3 && api_get_integer(ctx, argv[3]) != 0;
    return luWrap(ctx, globe->gshhs(path, width, smooth));
}

LU_HANDLER(lu_globe_sun) {
    luNeedArgs(ctx, argc, 5);
    auto* globe = globeOf(ctx, argv[0]);
    int64_t t[4];
    for (int i = 0; i < 4; ++i) t[i] = api_get_integer(ctx, argv[1 + i]);
    globe->sun(t[0], t[1], t[2], t[3]);
    // The light is fetched only after sun has run, so the script gets the one the globe holds at
    // that point.
    return luWrap(ctx, globe->light.get());
}

LU_HANDLER(lu_globe_light) {
    luNeedArgs(ctx, argc, 3);
    auto* globe = globeOf(ctx, argv[0]);
    globe->lightAt(api_get_number(ctx, argv[1]), api_get_number(ctx, argv[2]));
    return luWrap(ctx, globe->light.get());
}

LU_HANDLER(lu_globe_clear) {
    luNeedArgs(ctx, argc, 1);
    globeOf(ctx, argv[0])->clear();
    return nullptr;
}

LU_HANDLER(lu_globe_ll2xyz) {
    luNeedArgs(ctx, argc, 3);
    auto* globe = globeOf(ctx, argv[0]);
    double xyz[3];
    // The globe's own radius is used, so the point lies on its surface and in its units; there is
    // no height argument.
    luLonLatToXyz(api_get_number(ctx, argv[1]), api_get_number(ctx, argv[2]), globe->radius, xyz);
    return luRealArray(ctx, xyz, 3);
}

LU_HANDLER(lu_globe_xyz2ll) {
    luNeedArgs(ctx, argc, 4);
    // The result is dropped on purpose: the call is here to check that the receiver is a globe.
    // The conversion itself takes only x, y and z and needs nothing from it.
    globeOf(ctx, argv[0]);
    double lonLat[2];
    luXyzToLonLat(api_get_number(ctx, argv[1]), api_get_number(ctx, argv[2]), api_get_number(ctx, argv[3]),
                  lonLat[0], lonLat[1]);
    return luRealArray(ctx, lonLat, 2);
}
