-- Shell sort of pseudo-random numbers in an array.
local n = 400000
local a = {}
local x = 12345
for i = 1, n do
  x = (x * 16807) % 2147483647
  a[i] = x
end
local h = 1
while h < n / 3 do h = 3 * h + 1 end
while h >= 1 do
  for i = h + 1, n do
    local v = a[i]
    local j = i
    local moving = 1
    while moving == 1 do
      if j > h then
        if a[j - h] > v then
          a[j] = a[j - h]
          j = j - h
        else
          moving = 0
        end
      else
        moving = 0
      end
    end
    a[j] = v
  end
  h = math.floor(h / 3)
end
local c = 0
for i = 1, n do c = (c * 31 + a[i] % 1000) % 1000003 end
print(c)
