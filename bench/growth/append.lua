-- N appends of one byte, the idiomatic way: a table of pieces joined once.
local n = tonumber(arg[1])
local t = {}
for i = 1, n do t[i] = "x" end
print(#table.concat(t))
