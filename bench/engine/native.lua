-- One million calls of a C function registered through Lua's C API.
require("bench_lua")
local function run(n)
    local s = 0
    for i = 0, n - 1 do
        s = bench_add(s, i)
    end
    return s
end
print(run(1000000))
