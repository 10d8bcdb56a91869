-- Counted loops with floating arithmetic.
local s = 0.0
for i = 1, 5000 do
  for j = 1, 4000 do
    local x = i * 0.5 + j * 0.25
    s = s + x * x / (x + 1.0)
  end
end
print(math.floor(s / 1000))
