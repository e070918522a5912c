-- The array program written at top level, as scripts usually are (Lua's
-- top-level locals). Fill a 1,000,000-element table by index, then sum it,
-- scaled, ten times over.
local n = 1000000
local a = {}
for i = 1, n do
    a[i] = (i - 1) * 0.5
end
local s = 0.0
for k = 0, 9 do
    for i = 1, n do
        s = s + a[i] * k
    end
end
print(string.format("%.1f", s))
