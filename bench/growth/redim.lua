-- A table grown one element at a time, N times.
local n = tonumber(arg[1])
local a = {0}
for i = 2, n do a[i] = i end
print(a[n])
