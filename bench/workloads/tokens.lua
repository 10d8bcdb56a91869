-- token() and split() on a long text.
local words = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta"}
local t = ""
for i = 1, 600 do
  t = t .. words[i % 7 + 1]
  if i % 5 == 0 then t = t .. " , " elseif i % 3 == 0 then t = t .. ",," else t = t .. "  " end
end
local total = 0
for rep = 1, 4500 do
  local a, n = {}, 0
  for w in string.gmatch(t, "[^ ,]+") do n = n + 1; a[n] = w end
  total = total + n + #a[n]
  local b, m, start = {}, 0, 1
  while true do
    local p = string.find(t, ",", start, true)
    m = m + 1
    if p then b[m] = string.sub(t, start, p - 1); start = p + 1
    else b[m] = string.sub(t, start); break end
  end
  total = total + m + #b[1]
end
print(total)
