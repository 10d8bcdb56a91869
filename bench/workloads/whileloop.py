# WHILE loops with conditions in the body.
def main():
    i, a, b = 0, 0, 1
    while i < 25000000:
        i = i + 1
        a = a + 7
        if a > 1000:
            a = a - 997
        b = b + a
        if b > 1000000:
            b = b - 1000000
    print(a + b)
main()
