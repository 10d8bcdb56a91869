-- A string of N bytes scanned byte by byte with sub.
local n = tonumber(arg[1])
local t = {}
for i = 1, n do t[i] = string.char(97 + i % 26) end
local b, c = table.concat(t), 0
for i = 1, #b do if b:sub(i, i) == "e" then c = c + 1 end end
print(c)
