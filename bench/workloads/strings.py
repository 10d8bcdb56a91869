# String building and slicing: concatenation, str$, instr, mid$, val.
def main():
    acc = 0
    for rep in range(3):
        s = ""
        for k in range(100000, 700000):
            s = s + str(k)
            if len(s) >= 600:
                acc = acc + (s.find("77") + 1) + int(s[6:9])
                s = s[300:]
    print(acc)
main()
