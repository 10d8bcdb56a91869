-- String building and slicing: concatenation, str$, instr, mid$, val.
local acc = 0
for rep = 1, 3 do
local s = ""
for k = 100000, 699999 do
  s = s .. tostring(k)
  if #s >= 600 then
    local p = string.find(s, "77", 1, true) or 0
    acc = acc + p + tonumber(string.sub(s, 7, 9))
    s = string.sub(s, 301)
  end
end
end
print(acc)
