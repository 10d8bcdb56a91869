# token() and split() on a long text.
def main():
    words = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta"]
    t = ""
    for i in range(1, 601):
        t = t + words[i % 7]
        if i % 5 == 0:
            t = t + " , "
        elif i % 3 == 0:
            t = t + ",,"
        else:
            t = t + "  "
    total = 0
    for rep in range(4500):
        a = t.replace(",", " ").split()
        total = total + len(a) + len(a[-1])
        b = t.split(",")
        total = total + len(b) + len(b[0])
    print(total)
main()
