# The line-numbered GOSUB workload: global state changed by parameterless routines.
s = 0
k = 0
def r200():
    global s
    s = s + k * 3 + 1
def r100():
    global k, s
    k = k + 1
    if k > 9:
        k = 0
    r200()
    if s > 999983:
        s = s - 999983
for i in range(6000000):
    r100()
print(s)
