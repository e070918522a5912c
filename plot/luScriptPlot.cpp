// Methods of plots.
#include "luFactory.h"
#include "luPlot.h"
#include "luScene.h"
#include "luScript.h"

namespace {
luPlot* plotOf(EngineContext ctx, ScriptValue value) { return luReceiver<luPlot>(ctx, value, TagPlot); }

// global and local(plot, x, y, z ...): the point mapped by `map` through
// the size of the plot's scene.
using luPlotMap = std::array<double, 3> (luPlot::*)(double, double, double, double, double) const;
ScriptValue mapThroughScene(EngineContext ctx, int32_t argc, ScriptValue* argv, int32_t need, luPlotMap map) {
    luNeedArgs(ctx, argc, need);
    auto* plot = plotOf(ctx, argv[0]);
    double w, h;
    luSceneSizeOf(ctx, plot, w, h);
    std::array<double, 3> point =
        (plot->*map)(w, h, api_get_number(ctx, argv[1]), api_get_number(ctx, argv[2]), api_get_number(ctx, argv[3]));
    return luRealArray(ctx, point.data(), 3);
}

// xaxis, yaxis, zaxis(plot [, x, y, z]): the member axis, moved to an edge
// when all three signs are given.
ScriptValue memberAxis(EngineContext ctx, int32_t argc, ScriptValue* argv, int32_t which) {
    luNeedArgs(ctx, argc, 1);
    auto* plot = plotOf(ctx, argv[0]);
    if (argc >= 4) {
        double x = api_get_number(ctx, argv[1]), y = api_get_number(ctx, argv[2]), z = api_get_number(ctx, argv[3]);
        if (which == 0) plot->setXAxisPosition(x, y, z);
        if (which == 1) plot->setYAxisPosition(x, y, z);
        if (which == 2) plot->setZAxisPosition(x, y, z);
    }
    return luWrap(ctx, plot->axes[which].get());
}
} // namespace

// add(plot, name), add(plot, name, buffer, count), add(plot, name, x, y, z).
LU_HANDLER(lu_plot_add) {
    luNeedArgs(ctx, argc, 2);
    auto* plot = plotOf(ctx, argv[0]);
    const char* name = luString(ctx, argv[1]);
    luPlaces places = luReadPlaces(ctx, argc, argv);
    luObject* made = luCreateObjectByType(ctx, name, plot->axes[0]->font);
    ScriptValue result = luWrap(ctx, made); // held by the script from here on
    if (!places.placed) plot->addObject(made);
    for (int64_t i = 0; i < places.count; ++i) {
        const double* at = places.triple(i);
        plot->addObjectAt(made, {at[0], at[1], at[2]});
    }
    return result;
}

LU_HANDLER(lu_plot_color) {
    luNeedArgs(ctx, argc, 4);
    luReadColor(ctx, 4, argv, 1, plotOf(ctx, argv[0])->color);
    return nullptr;
}

LU_HANDLER(lu_plot_scale) {
    luNeedArgs(ctx, argc, 4);
    plotOf(ctx, argv[0])->setScale(luFloat(ctx, argv[1]), luFloat(ctx, argv[2]), luFloat(ctx, argv[3]));
    return nullptr;
}

LU_HANDLER(lu_plot_global) { return mapThroughScene(ctx, argc, argv, 4, &luPlot::toView); }

// local(plot, px, py, pz, a5, a6): the fifth and sixth arguments are
// required but not read.
LU_HANDLER(lu_plot_local) { return mapThroughScene(ctx, argc, argv, 6, &luPlot::toData); }

LU_HANDLER(lu_plot_xaxis) { return memberAxis(ctx, argc, argv, 0); }
LU_HANDLER(lu_plot_yaxis) { return memberAxis(ctx, argc, argv, 1); }
LU_HANDLER(lu_plot_zaxis) { return memberAxis(ctx, argc, argv, 2); }

LU_HANDLER(lu_plot_clear) {
    luNeedArgs(ctx, argc, 1);
    plotOf(ctx, argv[0])->clear();
    return nullptr;
}

LU_HANDLER(lu_plot_clip) {
    luNeedArgs(ctx, argc, 2);
    plotOf(ctx, argv[0])->clip = api_get_integer(ctx, argv[1]) != 0;
    return nullptr;
}
