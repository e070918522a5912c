-- The Lua side of flood_bench: the same two key sets (as strings, as a
-- form body carries them) stored into a table; best CPU time of 3 rounds.
local function load(path)
  local keys = {}
  for line in io.lines(path) do keys[#keys + 1] = line end
  return keys
end
local function bind(keys)
  local best = math.huge
  for _ = 1, 3 do
    local t0 = os.clock()
    local t = {}
    for i = 1, #keys do t[keys[i]] = "v" end
    local ms = (os.clock() - t0) * 1e3
    if ms < best then best = ms end
  end
  return best
end
local dir = arg[1] or "."
local c = bind(load(dir .. "/flood_crafted.txt"))
local o = bind(load(dir .. "/flood_ordinary.txt"))
print(string.format("Lua:   1,000,000 crafted keys %.0f ms, ordinary %.0f ms, crafted/ordinary %.2f", c, o, c / o))
