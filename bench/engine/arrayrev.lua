-- Integer keys out of order: a 1,000,000-element table filled backwards, and
-- 100,000 sparse keys (multiples of 1,000); both summed by key.
local function run(n)
    local a = {}
    for i = n, 1, -1 do
        a[i] = (i - 1) * 0.5
    end
    local s = 0.0
    for i = 1, n do
        s = s + a[i]
    end
    local sparse = {}
    for i = 0, n // 10 - 1 do
        sparse[i * 1000] = i
    end
    for i = 0, n // 10 - 1 do
        s = s + sparse[i * 1000]
    end
    return s
end
print(string.format("%.1f", run(1000000)))
