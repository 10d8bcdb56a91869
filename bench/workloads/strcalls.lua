-- Calls with string arguments: a counting function of a string, a recursive reversal and
-- a padding function, 300,000 times each.
local function count_char(s, c)
  local n = 0
  for i = 1, #s do
    if string.sub(s, i, i) == c then n = n + 1 end
  end
  return n
end
local function rev(s)
  if #s <= 1 then return s end
  return rev(string.sub(s, 2)) .. string.sub(s, 1, 1)
end
local function pad(s, n)
  return string.sub("000000" .. s, -n)
end
local acc = 0
for k = 1, 300000 do
  local t = pad(tostring(k), 6)
  acc = (acc + count_char(t, "0") + tonumber(rev(t))) % 1000000
end
print(acc)
