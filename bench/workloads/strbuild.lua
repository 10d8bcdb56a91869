-- String building and scanning: one-character appends, a scan with string.sub, upper,
-- lower and find over the result.
local acc = 0
for rep = 1, 4 do
  local parts = {}
  for i = 1, 200000 do
    parts[#parts + 1] = string.char(97 + i % 26)
  end
  local b = table.concat(parts)
  local c = 0
  for i = 1, #b do
    if string.sub(b, i, i) == "e" then c = c + 1 end
  end
  local u = string.upper(b)
  acc = acc + c + (string.find(u, "XYZA", 1, true) or 0) + #string.lower(u)
end
print(acc)
