# String building and scanning: one-character appends, a scan by index, upper, lower and
# find over the result.
acc = 0
for rep in range(4):
    parts = []
    for i in range(1, 200001):
        parts.append(chr(97 + i % 26))
    b = "".join(parts)
    c = 0
    for i in range(len(b)):
        if b[i] == "e":
            c += 1
    u = b.upper()
    acc += c + (u.find("XYZA") + 1) + len(u.lower())
print(acc)
