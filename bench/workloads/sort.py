# Shell sort of pseudo-random numbers in an array.
def main():
    n = 400000
    a = [0] * (n + 1)
    x = 12345
    for i in range(1, n + 1):
        x = (x * 16807) % 2147483647
        a[i] = x
    h = 1
    while h < n / 3:
        h = 3 * h + 1
    while h >= 1:
        for i in range(h + 1, n + 1):
            v = a[i]
            j = i
            moving = 1
            while moving == 1:
                if j > h:
                    if a[j - h] > v:
                        a[j] = a[j - h]
                        j = j - h
                    else:
                        moving = 0
                else:
                    moving = 0
            a[j] = v
        h = h // 3
    c = 0
    for i in range(1, n + 1):
        c = (c * 31 + a[i] % 1000) % 1000003
    print(c)
main()
