-- The fields of one line of N fields, by gmatch, kept in a table.
local n = tonumber(arg[1])
local l = string.rep("ab,", n)
local f, count = {}, 0
for field in string.gmatch(l, "([^,]*),") do count = count + 1; f[count] = field end
print(count)
