-- Writes N lines of 50 bytes and reads them back line by line.
local n = tonumber(arg[1])
local name = "/tmp/lua-growth-lines.txt"
local l = "0123456789012345678901234567890123456789012345678"
local f = io.open(name, "w")
for i = 1, n do f:write(l, "\n") end
f:close()
local c = 0
for line in io.lines(name) do c = c + #line end
print(c)
