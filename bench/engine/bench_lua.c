/* A Lua C module with one tiny function, bench_add(a, b) = a + b on integers,
 * registered as a global so the benchmark measures a native call's cost. */
#include <lua.h>
#include <lauxlib.h>

static int bench_add(lua_State* L)
{
    lua_Integer a = luaL_checkinteger(L, 1);
    lua_Integer b = luaL_checkinteger(L, 2);
    lua_pushinteger(L, a + b);
    return 1;
}

int luaopen_bench_lua(lua_State* L)
{
    lua_register(L, "bench_add", bench_add);
    return 0;
}
