// Methods of colour bars.
#include "luColorBar.h"
#include "luScriptSizes.h"

namespace {
// Script methods that size, style and fill a colour bar and read colours back from it. Each checks
// the argument count, gets the bar from argv[0] through barOf, and then sets a field or calls the
// bar. Colours go in as r, g, b and a value through lu_colorbar_add, and lu_colorbar_get returns
// what lookup gives for a value.
luColorBar* barOf(EngineContext ctx, ScriptValue value) { return luReceiver<luColorBar>(ctx, value, TagColorBar); }
} // namespace

LU_HANDLER(lu_colorbar_size) {
    luNeedArgs(ctx, argc, 3);
    auto* bar = barOf(ctx, argv[0]);
    bar->width = luFloat(ctx, argv[1]);
    bar->height = luFloat(ctx, argv[2]);
    return nullptr;
}

LU_HANDLER(lu_colorbar_discrete) {
    luNeedArgs(ctx, argc, 2);
    barOf(ctx, argv[0])->setDiscrete(api_get_integer(ctx, argv[1]) != 0);
    return nullptr;
}

LU_HANDLER(lu_colorbar_labeldigits) {
    luNeedArgs(ctx, argc, 2);
    auto* bar = barOf(ctx, argv[0]);
    bar->setLabelDigits(api_get_integer(ctx, argv[1]), argc > 2 && api_get_integer(ctx, argv[2]) != 0);
    return nullptr;
}

LU_HANDLER(lu_colorbar_font) {
    luNeedArgs(ctx, argc, 2);
    barOf(ctx, argv[0])->fontSize = luUnsigned(ctx, argv[1]);
    return nullptr;
}

LU_HANDLER(lu_colorbar_color) {
    luNeedArgs(ctx, argc, 4);
    luReadColor(ctx, 4, argv, 1, barOf(ctx, argv[0])->color);
    return nullptr;
}

// add(bar, r, g, b, value [, r, g, b, value ...]): one stop per whole group.
LU_HANDLER(lu_colorbar_add) {
    luNeedArgs(ctx, argc, 5);
    auto* bar = barOf(ctx, argv[0]);
    // With argc 9 the groups start at 1 and 5. With argc 7 the second group would need argv[8], so
    // the loop stops after the first and the last two arguments are ignored.
    for (int32_t at = 1; at + 3 < argc; at += 4) {
        // Scripts give no alpha for a stop; it is fixed at 1.
        std::array<float, 4> rgba{luFloat(ctx, argv[at]), luFloat(ctx, argv[at + 1]), luFloat(ctx, argv[at + 2]), 1};
        bar->add(rgba, luFloat(ctx, argv[at + 3]));
    }
    return nullptr;
}

LU_HANDLER(lu_colorbar_get) {
    luNeedArgs(ctx, argc, 2);
    std::array<float, 4> rgba = barOf(ctx, argv[0])->lookup(api_get_number(ctx, argv[1]));
    // The alpha is dropped, and the floats are widened to the doubles luRealArray is given, so a
    // component set as 0.1 reads back as about 0.1000000015.
    const double values[3] = {rgba[0], rgba[1], rgba[2]};
    return luRealArray(ctx, values, 3);
}

LU_HANDLER(lu_colorbar_clear) {
    luNeedArgs(ctx, argc, 1);
    barOf(ctx, argv[0])->clear();
    return nullptr;
}

LU_HANDLER(lu_colorbar_linewidth) {
    luNeedArgs(ctx, argc, 2);
    barOf(ctx, argv[0])->line.setStyle(0, 1, luFloat(ctx, argv[1]));
    return nullptr;
}

LU_HANDLER(lu_colorbar_interpolate) {
    luNeedArgs(ctx, argc, 2);
    auto* bar = barOf(ctx, argv[0]);
    bar->interpolate(luUnsigned(ctx, argv[1]));
    return nullptr;
}
