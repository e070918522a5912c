// Methods of texts: size, colour and the string with its alignment.
#include "luScriptSizes.h"
#include "luText.h"

LU_HANDLER(lu_text_font) {
    luNeedArgs(ctx, argc, 2);
    auto* text = luReceiver<luText>(ctx, argv[0], TagText);
    text->size = luAtLeastSix(luUnsigned(ctx, argv[1]));
    return nullptr;
}

LU_HANDLER(lu_text_color) {
    luNeedArgs(ctx, argc, 4);
    auto* text = luReceiver<luText>(ctx, argv[0], TagText);
    luReadColor(ctx, 4, argv, 1, text->color);
    return nullptr;
}

// string(text, s [, a2, a3, horizontal [, vertical]]): the third and fourth
// arguments are not read.
LU_HANDLER(lu_text_string) {
    luNeedArgs(ctx, argc, 2);
    auto* text = luReceiver<luText>(ctx, argv[0], TagText);
    text->layout(luString(ctx, argv[1]));
    int32_t dx = 0, dy = 0;
    if (argc >= 5) {
        int64_t horizontal = api_get_integer(ctx, argv[4]);
        dx = horizontal > 0 ? -text->right : (horizontal < 0 ? -text->left : 0);
    }
    if (argc >= 6) {
        double vertical = api_get_number(ctx, argv[5]);
        int64_t cut = vertical > 0 ? (vertical >= 1 ? 1 : 0) : (vertical <= -1 ? -1 : 0);
        dy = cut > 0 ? -text->top : (cut < 0 ? -text->bottom : 0);
    }
    if (dx != 0 || dy != 0) text->setTranslate(float(dx), float(dy), 0);
    return luIntegerPair(ctx, text->right - text->left, text->top - text->bottom);
}
