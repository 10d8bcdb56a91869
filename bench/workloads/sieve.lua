-- Sieve of Eratosthenes on an array, repeated.
local n = 1000000
local f = {}
local total = 0
for rep = 1, 15 do
  for i = 0, n do f[i] = 0 end
  local found = 0
  for i = 2, n do
    if f[i] == 0 then
      found = found + 1
      if i * i <= n then
        for j = i * i, n, i do f[j] = 1 end
      end
    end
  end
  total = total + found
end
print(total)
