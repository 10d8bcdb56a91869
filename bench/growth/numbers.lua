-- A table of N numbers, each written once.
local n = tonumber(arg[1])
local a = {}
for i = 1, n do a[i] = i end
print(a[n])
