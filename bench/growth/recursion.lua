-- N nested calls of a function with one numeric parameter (not a tail call).
local n = tonumber(arg[1])
local function down(k) if k > 0 then down(k - 1) end return k end
down(n)
print(n)
