# Calls with string arguments: a counting function of a string, a recursive reversal and
# a padding function, 300,000 times each.
def count_char(s, c):
    n = 0
    for i in range(len(s)):
        if s[i] == c:
            n += 1
    return n

def rev(s):
    if len(s) <= 1:
        return s
    return rev(s[1:]) + s[0]

def pad(s, n):
    return ("000000" + s)[-n:]

acc = 0
for k in range(1, 300001):
    t = pad(str(k), 6)
    acc = (acc + count_char(t, "0") + int(rev(t))) % 1000000
print(acc)
