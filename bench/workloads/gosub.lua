-- The line-numbered GOSUB workload: global state changed by parameterless routines.
s, k = 0, 0
function r200()
  s = s + k * 3 + 1
end
function r100()
  k = k + 1
  if k > 9 then k = 0 end
  r200()
  if s > 999983 then s = s - 999983 end
end
for i = 1, 6000000 do r100() end
print(s)
