-- A 100,000-chunk string: the chunks gathered in a table, then concatenated once.
local function build(n)
    local chunks = {}
    for i = 0, n - 1 do
        chunks[#chunks + 1] = i .. ","
    end
    return table.concat(chunks)
end
print(#build(100000))
