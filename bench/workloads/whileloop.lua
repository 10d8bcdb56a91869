-- WHILE loops with conditions in the body.
local i, a, b = 0, 0, 1
while i < 25000000 do
  i = i + 1
  a = a + 7
  if a > 1000 then a = a - 997 end
  b = b + a
  if b > 1000000 then b = b - 1000000 end
end
print(a + b)
