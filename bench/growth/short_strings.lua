-- A table of N short strings.
local n = tonumber(arg[1])
local a = {}
for i = 1, n do a[i] = "s" .. tostring(i % 1000) end
print(#a[n])
