-- Ten million turns of a numeric loop: an integer counter, real arithmetic.
local function run(n)
    local s = 0.0
    for i = 0, n - 1 do
        s = s + i * 0.5
    end
    return s
end
print(string.format("%.1f", run(10000000)))
