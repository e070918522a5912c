// Methods of axes.
#include "luAxis.h"
#include "luScriptSizes.h"

namespace {
// Script methods that set up an axis. Each one checks the argument count, turns argv[0] into a
// luAxis through axisOf, converts the other arguments and stores them in a field or hands them to
// a setter. The count in argc includes the receiver, so an optional argument is detected by
// comparing argc with its index. Setters that answer false end in a runtime error, while a bad
// word or a zero step is an input error. No method here returns a value to the script.
luAxis* axisOf(EngineContext ctx, ScriptValue value) { return luReceiver<luAxis>(ctx, value, TagAxis); }
} // namespace

LU_HANDLER(lu_axis_color) {
    luNeedArgs(ctx, argc, 4);
    // The count passed is the literal 4, not argc, so the reader is told of r, g and b at argv[1]
    // to argv[3] only and a further argument has no effect.
    luReadColor(ctx, 4, argv, 1, axisOf(ctx, argv[0])->color);
    return nullptr;
}

LU_HANDLER(lu_axis_font) {
    luNeedArgs(ctx, argc, 2);
    axisOf(ctx, argv[0])->fontSize = luAtLeastSix(luUnsigned(ctx, argv[1]));
    return nullptr;
}

LU_HANDLER(lu_axis_linewidth) {
    luNeedArgs(ctx, argc, 2);
    axisOf(ctx, argv[0])->setLineWidth(luFloat(ctx, argv[1]));
    return nullptr;
}

LU_HANDLER(lu_axis_range) {
    luNeedArgs(ctx, argc, 3);
    auto* axis = axisOf(ctx, argv[0]);
    if (!axis->setRange(api_get_number(ctx, argv[1]), api_get_number(ctx, argv[2]), true))
        api_runtime_error(ctx, "bad axis range");
    return nullptr;
}

LU_HANDLER(lu_axis_showticks) {
    luNeedArgs(ctx, argc, 2);
    axisOf(ctx, argv[0])->showTicks = api_get_integer(ctx, argv[1]) != 0;
    return nullptr;
}

LU_HANDLER(lu_axis_showlabels) {
    luNeedArgs(ctx, argc, 2);
    axisOf(ctx, argv[0])->showLabels = api_get_integer(ctx, argv[1]) != 0;
    return nullptr;
}

LU_HANDLER(lu_axis_smooth) {
    luNeedArgs(ctx, argc, 2);
    axisOf(ctx, argv[0])->line.smooth = api_get_integer(ctx, argv[1]) != 0;
    return nullptr;
}

// type(axis, word [, outside = 1]): the word's first letter x, y or z.
LU_HANDLER(lu_axis_type) {
    luNeedArgs(ctx, argc, 2);
    auto* axis = axisOf(ctx, argv[0]);
    const char* word = luString(ctx, argv[1]);
    bool outside = argc > 2 ? api_get_integer(ctx, argv[2]) != 0 : true;
    // Case is ignored and the rest of the word is not looked at: "Xaxis" and "x" both reach
    // setTypeX. Another first letter is an input error, raised before the axis is changed.
    switch (word[0]) {
    case 'x': case 'X': axis->setTypeX(outside); break;
    case 'y': case 'Y': axis->setTypeY(outside); break;
    case 'z': case 'Z': axis->setTypeZ(outside); break;
    default: api_input_error(ctx);
    }
    return nullptr;
}

LU_HANDLER(lu_axis_title) {
    luNeedArgs(ctx, argc, 2);
    auto* axis = axisOf(ctx, argv[0]);
    if (!axis->setTitle(luString(ctx, argv[1]))) api_runtime_error(ctx, "failed to set axis title");
    return nullptr;
}

LU_HANDLER(lu_axis_tickmarks) {
    luNeedArgs(ctx, argc, 5);
    auto* axis = axisOf(ctx, argv[0]);
    double start = api_get_number(ctx, argv[1]), end = api_get_number(ctx, argv[2]);
    double step = api_get_number(ctx, argv[3]);
    // A zero step is refused before the axis is touched; a negative one passes this test and goes
    // on to setTickMarks.
    if (step == 0) api_input_error(ctx);
    uint64_t minor = luUnsigned(ctx, argv[4]);
    if (!axis->setTickMarks(start, end, step, minor)) api_runtime_error(ctx, "failed to set axis tickmarks");
    return nullptr;
}

LU_HANDLER(lu_axis_ticksize) {
    luNeedArgs(ctx, argc, 2);
    axisOf(ctx, argv[0])->setTickSize(api_get_number(ctx, argv[1]));
    return nullptr;
}

// ticklabels(axis, text, ... [, between]): an integer last argument after
// at least one text is the between flag, not a label.
LU_HANDLER(lu_axis_ticklabels) {
    luNeedArgs(ctx, argc, 2);
    auto* axis = axisOf(ctx, argv[0]);
    int32_t end = argc;
    bool between = true;
    // The argc > 2 test keeps a lone argument a label. For ticklabels(axis, "a", "b", 0) argc is
    // 4, argv[3] is the flag, between becomes false and end becomes 3, so the loop adds argv[1]
    // and argv[2].
    if (argc > 2 && api_is_integer(argv[argc - 1])) {
        between = api_get_integer(ctx, argv[argc - 1]) != 0;
        end = argc - 1;
    }
    // Labels are added one at a time, and this loop does not take back earlier ones when a later
    // one fails.
    for (int32_t i = 1; i < end; ++i)
        if (!axis->addTickLabel(luString(ctx, argv[i]), between)) api_runtime_error(ctx, "failed to set axis ticklabels");
    return nullptr;
}

LU_HANDLER(lu_axis_tickdigits) {
    luNeedArgs(ctx, argc, 2);
    auto* axis = axisOf(ctx, argv[0]);
    // The argc test comes first so that argv[2] is read only when it was given; without it the
    // flag is false.
    axis->setTickDigits(api_get_integer(ctx, argv[1]), argc > 2 && api_get_integer(ctx, argv[2]) != 0);
    return nullptr;
}
