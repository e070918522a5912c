-- Fill a 1,000,000-element table by index, then sum it by index.
local function run(n)
    local a = {}
    for i = 1, n do
        a[i] = (i - 1) * 0.5
    end
    local s = 0.0
    for i = 1, n do
        s = s + a[i]
    end
    return s
end
print(string.format("%.1f", run(1000000)))
